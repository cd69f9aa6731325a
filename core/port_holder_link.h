#pragma once
// The modem dialler finds its serial port held by another communications program
// and asks that program to let it go, and later hands it back. The dialler sits
// below the program's conversations with other programs, which fill this in at
// start-up (integration/, installed by the shell); until then nothing is asked.

#include <functional>

inline constexpr int kPortHolderRelease = 0;   // let the port go
inline constexpr int kPortHolderGiveBack = 1;  // the port is free again

void SetPortHolderLink(std::function<void(int flag)> link);
bool IsPortHolderLinkInstalled();
void RequestPortHolderLink(int flag);
