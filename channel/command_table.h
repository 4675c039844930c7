#pragma once
#include <json/json.h>

#include <cstddef>
#include <string>

// One row of a command table: a message type and the member of `Owner` that
// carries it out.
template <typename Owner>
struct CommandRow {
  const char* type;
  void (Owner::*run)(const Json::Value& message);
};

// Runs the first row of `table` whose type is `type`, in table order; false
// when no row matches.
template <typename Owner, size_t N>
bool RunCommand(Owner& owner, const CommandRow<Owner> (&table)[N], const std::string& type,
                const Json::Value& message) {
  for (const CommandRow<Owner>& row : table) {
    if (type == row.type) {
      (owner.*row.run)(message);
      return true;
    }
  }
  return false;
}
