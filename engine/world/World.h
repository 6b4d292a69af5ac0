#pragma once
// The world layer in one include: animation, navigation, triggers, cameras, audio and
// particle state, 3D text and small motion helpers. Each header says what it implements and
// what it leaves out.
//
// Call RegisterWorldComponents() once at start-up (after the Engine exists or before, it
// does not matter) so scene and prefab files can name these types.

#include "engine/world/Animation.h"
#include "engine/world/Animator.h"
#include "engine/world/AudioSource.h"
#include "engine/world/Camera.h"
#include "engine/world/Colliders.h"
#include "engine/world/ConstantRotation.h"
#include "engine/world/MeshRenderer.h"
#include "engine/world/NavMeshAgent.h"
#include "engine/world/OrbitCamera.h"
#include "engine/world/ParticleSystem.h"
#include "engine/world/PlayableDirector.h"
#include "engine/world/Pointer.h"
#include "engine/world/SpriteRenderer.h"
#include "engine/world/TextMesh.h"
#include "engine/world/WorldSystems.h"

// Registers every world component type with the ComponentRegistry (safe to call again).
void RegisterWorldComponents();
