// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace pellumo {

// What a move does. The numbering is shared with the other games built on this
// controller, so every member keeps its place even though this game produces
// and carries out only `_UnSelectQiziType` and `_RemoveQiziType`.
enum _MessageType {
    // Zero doubles as the default of `OneMove::MessageType`, so a move that nobody filled in reads
    // as not allowed and not as some real action.
    _NotAllowedType = 0,
    _ExchangeQiziPositionType = 1,
    _StartGameType = 2,
    _AskLayoutType = 3,
    _SelectQiziType = 4,
    _SeeLastCardType = 5,
    _TurnQiziVisibleType = 6,
    _ExchangeQiziSelectionType = 7,
    // One of the two kinds in use here. Its number is written out, like the others, so that adding
    // or moving a line cannot shift the values after it.
    _UnSelectQiziType = 8,
    _MoveQiziType = 9,
    // The other kind in use, for taking a tile off the board.
    _RemoveQiziType = 10,
    _WantQiziVisibleType = 11,
    _TurnQipanUnvisibleAndDoReferee = 12,
    _SwitchTurnType = 13,
    _FinishGameType = 14,
    _DrawGameAskType = 15,
    _DrawGameAgreedType = 16,
    _DrawGameNotAgreedType = 17,
    _PlayBackType = 18,
    _PausePlayingBackType = 19,
    _ResumePlayingBackType = 20,
    _AskBackType = 21,
    _ChonglaiType = 22,
    _ReturnToMainMenuType = 23,
    _SaveGameType = 24,
    _SaveLayoutType = 25,
    _AskJoinRoomType = 26,
    _YesJoinRoomPleaseType = 27,
    _NoNotJointRoomPleaseType = 28,
    _AskIfServerIsPairedType = 29,
    _YesServerIsPairedType = 30,
    _NoServerIsNotPairedType = 31,
    _FanzhuanQiziType = 32,
    _IReceivedLayoutType = 33,
    _HelloNeedResponseType = 34,
    _HelloNeedNoResponseType = 35,
    _OnePlayerLeaveTheRoomType = 36,
    _OnePlayerClickTheBannerType = 37,
    _OnePlayerReturnedAfterClickedTheBannerType = 38,
    _OnePlayerCanNotPlayThisGameType = 39,
    _InviterIsSendingAndDetermingGameType = 40,
    _OnePlayerLostConnectionType = 41,
    _FaiPaiOneCardType = 42,
    _FanChengAnPaiOneCardType = 43,
    _JiaoPaiOneCardType = 44,
    _KouPaiSixCardType = 45,
    _ChuPaiOneCardType = 46,
    _StopForJiaoPaiType = 47,
    _ContinueForFaPaiType = 48,
    _RenewGameAskType = 49,
    _RenewGameAgreedType = 50,
    _RenewGameNotAgreedType = 51,
    _ContinueGameAskType = 52,
    _ContinueGameAgreedType = 53,
    _ContinueGameNotAgreedType = 54,
    _FinishGameAskType = 55,
    _FinishGameAgreedType = 56,
    _FinishGameNotAgreedType = 57,
    _TurnHandQiziVisibleInvisibleType = 58,
    _SubmitScoreToGameCenterType = 59,
    _SubmitScoreToGameCenterDataReceivedType = 60,
    _AddedAttackQiziToBoardType = 61,
    _IWin2PGameType = 62,
    _ILose2PGameType = 63,
    _QiziNumberInPoolGameType = 64,
    _AdjustMovingQiziType = 65,
    _CheckSelectedSameQiziType = 66,
    _CheckSelectedSameQiziCheckedType = 67,
    _ResetMovingArrayQiziType = 68,
    _ShuffleQiziType = 69,
    _LockBoardForRemovingType = 70,
    _LockBoardForRemovingSucceededType = 71,
    _LockBoardForRemovingFailedType = 72,
    _UndoType = 73,
    _HintType = 74,
    _VoiceChatStartedType = 75,
    _VoiceChatStoppedType = 76,
    _GoodJobType = 77,
    _ConfirmGameFinishedType = 78,
    _ShowSudokuMenuType = 79,
    _HideSudokuMenuType = 80,
    _ShowPronounciationType = 81,
    _PlayerDefeatedConfirmedType = 82,
    _PlayerAutoStartRematchType = 83,
    _PlayerAskToRematchType = 84,
    _PlayerRefusedToRematchType = 85,
    _SOSPlayerAskTestConnectType = 86,
    _SOSPlayerAskTestConnectConnectedType = 87,
    _SOSPlayerAskTestConnectRefusedType = 88,
    _SOSPlayerAskTestSyncType = 89,
    _SOSPlayerAskTestSyncSameStatusType = 90,
    _SOSPlayerAskTestSyncDifferentStatusType = 91,
    _SOSPlayerAskResyncGameType = 92,
    _SOSPlayerAskResyncGameAcceptedType = 93,
    _SOSPlayerAskResyncGameRefusedType = 94,
    _SOSPlayerAskRenewGameType = 95,
    _SOSPlayerAskRenewGameAcceptedType = 96,
    _SOSPlayerAskRenewGameRefusedType = 97,
    _SOSPlayerAskRematchGameType = 98,
    _SOSPlayerAskRematchGameAcceptedType = 99,
    _SOSPlayerAskRematchGameRefusedType = 100,
    _SOSPlayerAskReinviteGameType = 101,
    _SOSPlayerAskReinviteGameAcceptedType = 102,
    _SOSPlayerAskReinviteameRefusedType = 103,
    _SOSPlayerThisIsMyGameStateType = 104,
    _SOSPlayerNowRenewGameType = 105,
    _SOSPlayerAskNotAllAgreedType = 106,
    _HelloSettleAndroidNetRoleThisIsMyIDType = 107,
    _HelloSettleAndroidNetRoleThisIsMyNetRoleType = 108,
    _MapShowStateType = 109,
    _TVSelectSudokuMenuItem = 110,
    // The values run from 0 to 111 without a gap, so 112 is the first free number. Reusing a lower
    // one would give two kinds the same meaning wherever moves are compared by value.
    _TVSelectSudokuLevel = 111,
};

// One move, built by the tap rule and carried out by `DoMoveOnAMessage`.
struct OneMove {
    // Stays at this default until SetWith is called, which is the only method here that fills the
    // move.
    _MessageType MessageType = _NotAllowedType;
    int iSenderRedBlack = 1;
    // The three indices start at -1, which no array position can equal, so an unset index cannot
    // be mistaken for the first element at 0.
    int iFromArrayIndex = -1;
    int iToArrayIndex = -1;
    int iQizi3ArrayIndex = -1;
    // Derived from two of the indices in SetWith and not passed in. The default agrees with that
    // rule: both indices start at -1, are equal, and so give false.
    bool bToRemove = false;
    bool bToIsStation = false;

    // Overwrites all seven fields, so a reused move keeps nothing from its earlier contents. It
    // checks none of its arguments and returns true in every case, so the result says nothing
    // about whether the move is legal.
    bool SetWith(_MessageType theMessageType, int _iSenderRedBlack, int _iFromIndex, int _iToIndex,
                 int _iWinIndex, bool _bToIsStation) {
        MessageType = theMessageType;
        iSenderRedBlack = _iSenderRedBlack;
        iFromArrayIndex = _iFromIndex;
        iToArrayIndex = _iToIndex;
        iQizi3ArrayIndex = _iWinIndex;
        // True whenever the two indices differ, also when just one of them is -1. A target of 12
        // with a third index of -1 gives true; 12 with 12, or -1 with -1, gives false. Code that
        // sets either index directly, without SetWith, has to keep this flag in line itself.
        bToRemove = _iToIndex != _iWinIndex;
        bToIsStation = _bToIsStation;
        return true;
    }
};

}  // namespace pellumo
