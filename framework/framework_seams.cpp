#include "framework/framework_seams.h"

FrameworkSeams& GetFrameworkSeams()
{
    static FrameworkSeams seams;
    return seams;
}

void ResetFrameworkSeams()
{
    GetFrameworkSeams() = FrameworkSeams{};
}
