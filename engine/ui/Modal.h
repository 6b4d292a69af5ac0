#pragma once
// Marks a subtree (a dialog, a busy overlay) as modal: while it is active, the pointer,
// the keys, Tab and the access keys reach only the widgets below it. When several are
// active, the one drawn last (the topmost) holds the input.

#include "engine/core/Behaviour.h"

class Modal : public Behaviour {
public:
    static void Reflect(TypeBuilder<Modal>&) {}
};
