/*
 * Holds the start-up registration of the world component types, along with the field list of
 * TextMesh, whose header only declares it.
 */
#include "engine/world/World.h"

void TextMesh::Reflect(TypeBuilder<TextMesh>& t) {
    t.Field("text", &TextMesh::text)
        .Field("fontSize", &TextMesh::fontSize)
        .Field("characterSize", &TextMesh::characterSize)
        .Field("color", &TextMesh::color);
}

// Each string is the name scene and prefab files use for the type, so renaming one breaks files
// that already contain it. The second template argument is the base class given to the registry;
// both collider types pass Collider there. A new world component needs its own line here before
// files can name it.
void RegisterWorldComponents() {
    ComponentRegistry::Register<Animator, Behaviour>("Animator");
    ComponentRegistry::Register<Animation, Behaviour>("Animation");
    ComponentRegistry::Register<NavMeshAgent, Behaviour>("NavMeshAgent");
    ComponentRegistry::Register<BoxCollider, Collider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider, Collider>("SphereCollider");
    ComponentRegistry::Register<ConstantRotation, Behaviour>("ConstantRotation");
    ComponentRegistry::Register<TextMesh, Component>("TextMesh");
    ComponentRegistry::Register<MeshRenderer, Component>("MeshRenderer");
    ComponentRegistry::Register<SpriteRenderer, Component>("SpriteRenderer");
    ComponentRegistry::Register<ParticleSystem, Behaviour>("ParticleSystem");
    ComponentRegistry::Register<AudioSource, Behaviour>("AudioSource");
    ComponentRegistry::Register<Camera, Behaviour>("Camera");
    ComponentRegistry::Register<OrbitCamera, Behaviour>("OrbitCamera");
    ComponentRegistry::Register<WorldSystems, Behaviour>("WorldSystems");
    ComponentRegistry::Register<PlayableDirector, Behaviour>("PlayableDirector");
}
