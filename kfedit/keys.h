// Scan codes of the editor's keys beyond those the keyboard handler names (input/key.h).
#pragma once

inline constexpr int KF_SC_Q = 16, KF_SC_I = 23, KF_SC_O = 24, KF_SC_P = 25, KF_SC_K = 37;
inline constexpr int KF_SC_COMMA = 51, KF_SC_STOP = 52;
inline constexpr int KF_SC_R = 19, KF_SC_Y = 21, KF_SC_KEYPAD_PLUS = 78;
inline constexpr int KF_SC_F2 = 60, KF_SC_F3 = 61, KF_SC_F4 = 62, KF_SC_F5 = 63;
