// SPDX-License-Identifier: Apache-2.0
#include "ui/dialog_commands.h"

#include <array>

namespace pellumo::ui {
namespace {

using O = CommandOwner;
// Lists the command codes that the lookup and the registry below rely on: Register uses a row's
// owner to decide whether a code may have an action, and Run calls what was registered. The table
// is indexed by code, so each row must stand at the position its code names. A row left out still
// compiles: the rows after it shift down, and the last becomes an empty one with owner None.
constexpr std::array<DialogCommand, kLastDialogCommand + 1> kCommands{{
    {0, "iVanta_Cancel", O::None},
    {1, "iVanta_Info", O::Controller},
    {2, "iVanta_Time", O::Controller},
    {3, "iVanta_Demo", O::Controller},
    {4, "iVanta_Option", O::Controller},
    {5, "iVanta_Store", O::Controller},
    {6, "iVanta_Sound", O::Controller},
    {7, "iVanta_Score_Brio_Center", O::Controller},
    {8, "iVanta_Score_Game_Center", O::Controller},
    {9, "iVanta_Share", O::Services},
    {10, "iVanta_Login", O::Controller},
    {11, "iVanta_Login_GooglePlay", O::Controller},
    {12, "iVanta_Help", O::Services},
    {13, "iVanta_EndDo", O::Controller},
    {14, "iVanta_NewDo", O::Controller},
    {15, "iVanta_NewChallenge", O::Controller},
    {16, "iVanta_GetCoinByBuy", O::Controller},
    {17, "iVanta_GetCoinByViewCoinAds", O::Controller},
    {18, "iVanta_GetCoinByWinGame", O::None},
    {19, "iVanta_UseCoinByAskRemainingPairs", O::Controller},
    {20, "iVanta_UseCoinByAskOnePairHint", O::Controller},
    {21, "iVanta_UseCoinByAskAllHint", O::Controller},
    {22, "iVanta_UseCoinByUndo", O::Controller},
    {23, "iVanta_UseCoinByAskOfflinePlay", O::None},
    {24, "iVanta_CoinCenter", O::Controller},
    {25, "iVanta_AskExitGame", O::Shell},
    {26, "iVanta_Escape", O::None},
    {27, "iVanta_NotUseCoinByAskRemainingPairs", O::Controller},
    {28, "iVanta_ShowLeaderboard", O::Controller},
    {29, "iVanta_Review_This_Product", O::Services},
    {30, "iVanta_GoToHP", O::Services},
    {31, "iVanta_ChangeBackground", O::Controller},
    {32, "iVanta_ChangeTextColor", O::Controller},
    {33, "iVanta_NotUseCoinByUndo", O::Controller},
    {34, "iVanta_NotUseCoinByAskAllHint", O::Controller},
    {35, "iVanta_ViewRewardAds", O::Controller},
    {36, "iVanta_Statistics", O::Controller},
    {37, "iVanta_Daily", O::Services},
    {38, "iVanta_ShareChallenge", O::Services},
}};

}  // namespace

// The range is tested before the cast, since -1 as a size_t would be a huge index. The pointer
// leads into a constant table and stays valid for the whole run.
const DialogCommand* DialogCommandFor(int code) {
    if (code < 0 || code > kLastDialogCommand) return nullptr;
    return &kCommands[static_cast<size_t>(code)];
}

// All checks come before the store, so a refusal changes nothing. An empty action is refused too,
// because Has could not tell it from a free slot. Code 2 is accepted once and then refused; code
// 26 is refused at once, having no owner.
bool DialogCommandRegistry::Register(int code, Action action) {
    const DialogCommand* command = DialogCommandFor(code);
    if (!command || command->owner == CommandOwner::None || !action || Has(code)) return false;
    actions_[static_cast<size_t>(code)] = std::move(action);
    return true;
}

// True means that the action was called, not that it succeeded, as an Action returns nothing.
bool DialogCommandRegistry::Run(int code) const {
    if (!Has(code)) return false;
    // A copy: the action may replace the registry's contents.
    Action action = actions_[static_cast<size_t>(code)];
    action();
    return true;
}

// The lookup goes first so that a code out of range never reaches the array.
bool DialogCommandRegistry::Has(int code) const {
    return DialogCommandFor(code) && static_cast<bool>(actions_[static_cast<size_t>(code)]);
}

}  // namespace pellumo::ui
