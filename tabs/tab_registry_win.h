#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "tabs/tab_win.h"

// Every tab created so far, by host window id, and the ids themselves: handed
// out from `firstId` upwards, one for each creation that starts, never
// reused. Tabs are kept until the registry goes, then destroyed in ascending
// id order.
class CTabRegistry {
 public:
  using Map = std::map<int32_t, std::shared_ptr<CTab>>;

  explicit CTabRegistry(int32_t firstId = 1) : nextHostWindowId_(firstId) {}
  ~CTabRegistry();
  CTabRegistry(const CTabRegistry&) = delete;
  CTabRegistry& operator=(const CTabRegistry&) = delete;

  // The next id, used up now: a creation that fails leaves a gap. None once
  // the 32-bit range is used up.
  std::optional<int32_t> TakeId();
  // Makes the tab `id` with its window under the owner's parking window or,
  // for a popup, under the desktop, and registers it; a failed creation
  // leaves nothing. `outTab` may be null.
  HRESULT Create(ITabOwner* owner, int32_t id, bool popup, CTab** outTab);

  CTab* Find(int32_t id) const;
  size_t Count() const { return tabs_.size(); }
  int32_t NextId() const { return nextHostWindowId_; }
  Map::const_iterator begin() const { return tabs_.begin(); }
  Map::const_iterator end() const { return tabs_.end(); }

 private:
  int32_t nextHostWindowId_;
  Map tabs_;
};
