#pragma once
// The shell's smaller pieces that the frame reaches through its seams and its
// commands: the tip of the day, the About box, the workspace background and the
// help tours with the companion program launcher.

void InstallShellExtras();
