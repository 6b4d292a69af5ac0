#pragma once

#include "engine/core/Behaviour.h"

// Clips hit testing (and drawing) of its subtree to its rectangle, as a scroll view's
// viewport does.
class RectMask2D : public Behaviour {};
