#include "shell/shell_extras.h"

#include "shell/tip_of_the_day.h"

void InstallShellExtras() {
  InstallTipOfTheDay();
}
