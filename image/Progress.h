#pragma once
// How a long step tells its caller that it is still at work: called once after each pass of
// the colour reduction. The window keeps itself drawn from it; nothing else needs it.

#include <functional>

using PassProgress = std::function<void()>;
