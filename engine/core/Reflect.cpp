/*
 * Holds the process's registry of component types and describes the fields of the core ones.
 * Registration passes through Insert, which files each description under both its name and its C++
 * type; lookups then return pointers into that registry. A description links to its base, and
 * field queries walk those links. Since each link is expected to be there when a type is inserted,
 * base types must be registered before derived ones.
 */
#include "engine/core/Reflect.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_map>

#include "engine/core/Behaviour.h"
#include "engine/core/Collider.h"
#include "engine/core/Transform.h"

const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Long:
            return "long";
        case FieldKind::Float:
            return "float";
        case FieldKind::Double:
            return "double";
        case FieldKind::String:
            return "string";
        case FieldKind::Enum:
            return "enum";
        case FieldKind::Vector2:
            return "Vector2";
        case FieldKind::Vector3:
            return "Vector3";
        case FieldKind::Quaternion:
            return "Quaternion";
        case FieldKind::Color:
            return "Color";
        case FieldKind::Rect:
            return "Rect";
        case FieldKind::ObjectRef:
            return "object reference";
        case FieldKind::ComponentRef:
            return "component reference";
        case FieldKind::Sprite:
            return "Sprite";
        case FieldKind::Texture:
            return "Texture2D";
        case FieldKind::Struct:
            return "struct";
    }
    // Reached only by a value outside the listed kinds. Leaving out a default label lets compilers
    // warn when a new kind has no case.
    return "?";
}

std::vector<std::pair<const TypeInfo*, const FieldInfo*>> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    std::vector<std::pair<const TypeInfo*, const FieldInfo*>> out;
    // The chain was gathered from derived to base, so walking it backwards lists base fields
    // first. The returned pointers refer into each type's own field list and stay valid only while
    // that list is not changed.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields) out.emplace_back(*it, &f);
    return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName, const TypeInfo** owner) const {
    // The search starts at the most derived type, so a field there hides a base field of the same
    // name. owner is written only on a match.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == fieldName) {
                if (owner) *owner = t;
                return &f;
            }
    return nullptr;
}

namespace {
// types owns the descriptions and the maps only point at them. Holding each by unique_ptr keeps
// its address fixed while the vector grows.
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: types outlive every engine
    return *r;
}
}  // namespace

const TypeInfo& ComponentRegistry::Insert(std::unique_ptr<TypeInfo> info, bool wantsBase) {
    Registry& r = registry();
    // A missing base is only logged; the type is still registered, without its inherited fields.
    if (wantsBase && !info->base)
        spdlog::error("ComponentRegistry: '{}' is registered before its base type; its inherited fields are not listed",
                      info->name);
    if (auto it = r.byName.find(info->name); it != r.byName.end()) {
        spdlog::error("ComponentRegistry: the name '{}' is already used by another type; keeping the first",
                      info->name);
        // The rejected description is freed on return and never enters byType, so the caller gets
        // the one registered first.
        return *it->second;
    }
    // Taken before the move below, which leaves info empty.
    TypeInfo* raw = info.get();
    r.byName[raw->name] = raw;
    r.byType[raw->type] = raw;
    r.types.push_back(std::move(info));
    return *raw;
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) {
    Registry& r = registry();
    // The map is keyed by std::string, so the view is copied for the lookup.
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* ComponentRegistry::Get(std::type_index type) {
    Registry& r = registry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> ComponentRegistry::All() {
    std::vector<const TypeInfo*> out;
    // Follows registration order, unlike the unordered maps, so listings are repeatable.
    for (auto& t : registry().types) out.push_back(t.get());
    return out;
}

void Behaviour::Reflect(TypeBuilder<Behaviour>& t) { t.Field("enabled", &Behaviour::enabled_); }

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("enabled", &Collider::enabled).Field("isTrigger", &Collider::isTrigger);
}

// Uses getter and setter pairs instead of member pointers, so values written through reflection
// run the Set functions.
void Transform::Reflect(TypeBuilder<Transform>& t) {
    t.Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

// Component comes first because the other three name it as their base. Types deriving from any of
// these must be registered after this call.
void RegisterCoreComponents() {
    ComponentRegistry::Register<Component>("Component");
    ComponentRegistry::Register<Behaviour, Component>("Behaviour");
    ComponentRegistry::Register<Transform, Component>("Transform");
    ComponentRegistry::Register<Collider, Component>("Collider");
}
