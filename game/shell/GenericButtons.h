#pragma once
// The header bar: the player's name, coins, gems and level, following the profile's
// change events while it is shown.

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "game/records/Localize.h"

class Text;

class GenericButtons : public Behaviour {
public:
    Ref<Text> nameLbl;  // right-to-left capable: players type names in either script
    Ref<Text> coinsLbl;
    Ref<Text> gemsLbl;
    Ref<Text> rankLbl;

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<GenericButtons>& t);

private:
    Subscription name_, coins_, gems_, level_;
};
