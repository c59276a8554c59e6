#pragma once
// Registration of the program as a login item, following "launchAtLoginEnabled".

namespace orlune::app::LoginItem {

// Registers or unregisters as needed; errors are logged, never passed on.
void setEnabled(bool enabled);
void syncWithDefaults();
bool needsApproval();
void openLoginItemsSettings();

}  // namespace orlune::app::LoginItem
