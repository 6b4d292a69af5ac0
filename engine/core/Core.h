#pragma once
// The engine core in one include: objects, components, routines, scenes, resources, time,
// events and random numbers. Each header says what it implements and what it leaves out.

#include "engine/core/Behaviour.h"
#include "engine/core/Collider.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Sprite.h"
#include "engine/core/Texture2D.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
