#pragma once
#include <cstdint>

// Outcomes of docking a tab into Chrome, as COM result codes (facility ITF).
constexpr int32_t ATTACH_E_RETRY = int32_t(0x80040001);  // Chrome shows pages, none with the title yet
constexpr int32_t ATTACH_E_METRO = int32_t(0x80040002);  // no desktop Chrome window shows a page

// The outcome of a search that found no window: worth a retry only when Chrome
// has windows with web content at all.
int32_t NotFoundOutcome(bool sawContent);

// The "type" of the reply to "ATTACH" for an outcome.
const char* AttachReplyType(int32_t outcome);
