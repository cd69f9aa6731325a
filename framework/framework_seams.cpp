/*
 * Keeps one process-wide set of seams, built on first use.
 */
#include "framework/framework_seams.h"

FrameworkSeams& GetFrameworkSeams()
{
    static FrameworkSeams seams;
    return seams;
}

unsigned UserRightsWord(int word)
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    // Calling an empty std::function would throw.
    return rights ? rights(word) : 0;
}

void ResetFrameworkSeams()
{
    GetFrameworkSeams() = FrameworkSeams{};
}
