#include "tabs/tab_registry_win.h"

// Ascending id order: a map's own destruction order is not guaranteed.
CTabRegistry::~CTabRegistry() {
  for (auto& entry : tabs_) entry.second.reset();
}

// The counter stays at its maximum instead of overflowing.
std::optional<int32_t> CTabRegistry::TakeId() {
  if (nextHostWindowId_ == INT32_MAX) return std::nullopt;
  return nextHostWindowId_++;
}

HRESULT CTabRegistry::Create(ITabOwner* owner, int32_t id, bool popup, CTab** outTab) {
  if (outTab != nullptr) *outTab = nullptr;
  auto tab = std::make_shared<CTab>(owner, id);
  HRESULT result = popup ? tab->CreatePopupHostWindow(::GetDesktopWindow()) : tab->CreateHostWindow();
  if (FAILED(result)) return result;
  if (outTab != nullptr) *outTab = tab.get();
  tabs_[id] = std::move(tab);
  return result;
}

CTab* CTabRegistry::Find(int32_t id) const {
  auto found = tabs_.find(id);
  return found != tabs_.end() ? found->second.get() : nullptr;
}
