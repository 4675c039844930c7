#pragma once

// Applies the extension's DEP switches to this process.
void ApplyDepPolicy(bool enableDep, bool enableAtlDep);
