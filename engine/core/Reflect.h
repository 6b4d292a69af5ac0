#pragma once
// Component types by name, and the list of fields each one exposes.
//
// One list serves the asset loader (scene and prefab files), Instantiate (which copies the
// listed fields) and any tool that walks the object tree (the automation driver, the
// renderer). A component lists its fields once, in a static member:
//
//   class Menus : public Behaviour {
//   public:
//       Ref<GameObject> startupScene;
//       Ref<GameObject> MainMenuScene;
//       static void Reflect(TypeBuilder<Menus>& t) {
//           t.Field("startupScene", &Menus::startupScene, Required).Field("MainMenuScene", &Menus::MainMenuScene);
//       }
//   };
//
// and each library registers its types from one plain function called at start-up
// (static libraries drop unreferenced self-registering globals, so none are used):
//
//   void RegisterShellComponents() {
//       ComponentRegistry::Register<Menus, Behaviour>("Menus");
//   }
//
// Field kinds, by C++ type: bool, int, std::int64_t, float, double, std::string, any enum
// (by name once DefineEnum lists its names, or by number), Vector2, Vector3, Quaternion
// (written as Euler degrees), Color, Rect, Ref<GameObject> (an object path), Ref<T> for a
// component T (the path of the object that has it), std::shared_ptr<Sprite> and
// std::shared_ptr<Texture2D> (a resource path), a struct with its own static Reflect, and
// std::vector of any of these. A getter/setter pair can stand in for a value field
// (`Property`). `Required` as a third argument marks a reference field the component cannot
// do without, so the content checks fail on a file that leaves it empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

struct Sprite;
struct Texture2D;

enum class FieldKind : std::uint8_t {
    Bool,
    Int,
    Long,
    Float,
    Double,
    String,
    Enum,
    Vector2,
    Vector3,
    Quaternion,
    Color,
    Rect,
    ObjectRef,
    ComponentRef,
    Sprite,
    Texture,
    Struct
};
const char* FieldKindName(FieldKind k);

struct EnumInfo {
    std::vector<std::pair<std::string, std::int64_t>> values;
    const std::string* NameOf(std::int64_t v) const {
        for (const auto& [n, x] : values)
            if (x == v) return &n;
        return nullptr;
    }
    bool ValueOf(std::string_view name, std::int64_t& out) const {
        for (const auto& [n, x] : values)
            if (n == name) {
                out = x;
                return true;
            }
        return false;
    }
};
template <typename E>
EnumInfo& EnumInfoOf() {
    static EnumInfo info;
    return info;
}
// Names an enumeration's values for files and tools; call it from a Reflect function.
template <typename E>
void DefineEnum(std::initializer_list<std::pair<const char*, E>> names) {
    EnumInfo& info = EnumInfoOf<E>();
    info.values.clear();
    for (const auto& [n, v] : names) info.values.emplace_back(n, static_cast<std::int64_t>(v));
}

struct FieldInfo;
struct StructInfo {
    std::string name;
    std::vector<FieldInfo> fields;
};

// What one value is, and the type-specific operations on it (addresses are void* to the
// value of that C++ type).
struct FieldType {
    FieldKind kind = FieldKind::Bool;
    const EnumInfo* enumInfo = nullptr;
    std::int64_t (*getEnum)(const void*) = nullptr;
    void (*setEnum)(void*, std::int64_t) = nullptr;
    const char* refTypeName = nullptr;                   // ComponentRef: for messages
    Component* (*findComponent)(GameObject&) = nullptr;  // ComponentRef: the T on an object
    void (*setRef)(void* addr, Object* target) = nullptr;
    Object* (*getRef)(const void* addr) = nullptr;
    const StructInfo* structInfo = nullptr;
};

struct FieldInfo {
    std::string name;
    FieldType type;
    bool isList = false;
    std::size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, std::size_t) = nullptr;
    void* (*listAt)(void*, std::size_t) = nullptr;
    // A field: the address of the value inside `self` (the owner, cast to its own type).
    std::function<void*(void* self)> address;
    // A property: read into / write from a value of the kind's C++ type.
    std::function<void(void* self, void* out)> get;
    std::function<void(void* self, const void* in)> set;
    // A reference the component cannot work without; content checks report it when empty.
    bool required = false;
    bool isProperty() const { return !address; }
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;             // own fields; base fields are on `base`
    void* (*cast)(Component*) = nullptr;       // to this type, for field addresses
    Component* (*add)(GameObject&) = nullptr;  // null for abstract types
    bool (*isInstance)(const Component*) = nullptr;
    // Own and inherited fields, base first.
    std::vector<std::pair<const TypeInfo*, const FieldInfo*>> AllFields() const;
    const FieldInfo* FindField(std::string_view fieldName, const TypeInfo** owner = nullptr) const;
};

namespace reflect_detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename E, typename A>
struct IsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
    using Target = T;
};
template <typename S>
concept ReflectedStruct = requires(TypeBuilder<S>& b) {
    S::Reflect(b);
}
&&!std::is_base_of_v<Component, S>;
template <typename S>
const StructInfo& StructInfoOf();
}  // namespace reflect_detail

template <typename V>
FieldType FieldTypeOf() {
    using namespace reflect_detail;
    FieldType t;
    if constexpr (std::is_same_v<V, bool>)
        t.kind = FieldKind::Bool;
    else if constexpr (std::is_same_v<V, int>)
        t.kind = FieldKind::Int;
    else if constexpr (std::is_same_v<V, std::int64_t>)
        t.kind = FieldKind::Long;
    else if constexpr (std::is_same_v<V, float>)
        t.kind = FieldKind::Float;
    else if constexpr (std::is_same_v<V, double>)
        t.kind = FieldKind::Double;
    else if constexpr (std::is_same_v<V, std::string>)
        t.kind = FieldKind::String;
    else if constexpr (std::is_enum_v<V>) {
        t.kind = FieldKind::Enum;
        t.enumInfo = &EnumInfoOf<V>();
        t.getEnum = [](const void* p) { return static_cast<std::int64_t>(*static_cast<const V*>(p)); };
        t.setEnum = [](void* p, std::int64_t v) { *static_cast<V*>(p) = static_cast<V>(v); };
    } else if constexpr (std::is_same_v<V, Vector2>)
        t.kind = FieldKind::Vector2;
    else if constexpr (std::is_same_v<V, Vector3>)
        t.kind = FieldKind::Vector3;
    else if constexpr (std::is_same_v<V, Quaternion>)
        t.kind = FieldKind::Quaternion;
    else if constexpr (std::is_same_v<V, Color>)
        t.kind = FieldKind::Color;
    else if constexpr (std::is_same_v<V, Rect>)
        t.kind = FieldKind::Rect;
    else if constexpr (std::is_same_v<V, std::shared_ptr<Sprite>>)
        t.kind = FieldKind::Sprite;
    else if constexpr (std::is_same_v<V, std::shared_ptr<Texture2D>>)
        t.kind = FieldKind::Texture;
    else if constexpr (IsRef<V>::value) {
        using Target = typename IsRef<V>::Target;
        if constexpr (std::is_same_v<Target, GameObject>) {
            t.kind = FieldKind::ObjectRef;
            t.setRef = [](void* p, Object* o) {
                *static_cast<Ref<GameObject>*>(p) = Ref<GameObject>(dynamic_cast<GameObject*>(o));
            };
        } else {
            static_assert(std::is_base_of_v<Component, Target>, "Ref<T> fields must name a GameObject or a Component");
            t.kind = FieldKind::ComponentRef;
            t.refTypeName = typeid(Target).name();
            t.findComponent = [](GameObject& go) -> Component* { return go.GetComponent<Target>(); };
            t.setRef = [](void* p, Object* o) {
                *static_cast<Ref<Target>*>(p) = Ref<Target>(dynamic_cast<Target*>(o));
            };
        }
        t.getRef = [](const void* p) -> Object* { return static_cast<const V*>(p)->Get(); };
    } else if constexpr (ReflectedStruct<V>) {
        t.kind = FieldKind::Struct;
        t.structInfo = &StructInfoOf<V>();
    } else {
        static_assert(sizeof(V) == 0, "this field type cannot be reflected");
    }
    return t;
}

// Marks a reference field as one its component cannot do without: `t.Field("loginBtn",
// &StartupMenu::loginBtn, Required)`. Content checks fail on a file that leaves it empty.
struct RequiredField {};
inline constexpr RequiredField Required{};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}

    // With `Required` the field is a reference the component cannot work without.
    template <typename C, typename M>
    TypeBuilder& Field(std::string name, M C::*member, RequiredField) {
        Field(std::move(name), member);
        fields_.back().required = true;
        return *this;
    }

    template <typename C, typename M>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.address = [member](void* self) -> void* { return &(static_cast<T*>(self)->*member); };
        if constexpr (reflect_detail::IsVector<M>::value) {
            using E = typename reflect_detail::IsVector<M>::Element;
            static_assert(!std::is_same_v<E, bool>, "use std::vector<int> for lists of flags");
            f.isList = true;
            f.type = FieldTypeOf<E>();
            f.listSize = [](const void* p) { return static_cast<const M*>(p)->size(); };
            f.listResize = [](void* p, std::size_t n) { static_cast<M*>(p)->resize(n); };
            f.listAt = [](void* p, std::size_t i) -> void* { return &(*static_cast<M*>(p))[i]; };
        } else {
            f.type = FieldTypeOf<M>();
        }
        fields_.push_back(std::move(f));
        return *this;
    }

    template <typename V, typename R>
    TypeBuilder& Property(std::string name, V (T::*getter)() const, R (T::*setter)(V)) {
        static_assert(!reflect_detail::IsRef<V>::value && !reflect_detail::IsVector<V>::value,
                      "properties are for plain values");
        FieldInfo f;
        f.name = std::move(name);
        f.type = FieldTypeOf<V>();
        f.get = [getter](void* self, void* out) { *static_cast<V*>(out) = (static_cast<T*>(self)->*getter)(); };
        f.set = [setter](void* self, const void* in) { (static_cast<T*>(self)->*setter)(*static_cast<const V*>(in)); };
        fields_.push_back(std::move(f));
        return *this;
    }

private:
    std::vector<FieldInfo>& fields_;
};

template <typename S>
const StructInfo& reflect_detail::StructInfoOf() {
    static const StructInfo info = [] {
        StructInfo s;
        s.name = typeid(S).name();
        TypeBuilder<S> b(s.fields);
        S::Reflect(b);
        return s;
    }();
    return info;
}

class ComponentRegistry {
public:
    // Registers T under `name` with its fields (T::Reflect when present) after those of
    // Base (registered earlier; void for none). Registering the same type again is a no-op.
    template <typename T, typename Base = void>
    static const TypeInfo& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        if (const TypeInfo* existing = Get(typeid(T))) return *existing;
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>);
            info->base = Get(typeid(Base));
        }
        info->cast = [](Component* c) -> void* { return static_cast<T*>(c); };
        info->isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info->add = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
        if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); }) {
            // Only T's own Reflect: an inherited one would list the base's fields twice.
            if constexpr (std::is_same_v<decltype(&T::Reflect), void (*)(TypeBuilder<T>&)>) {
                TypeBuilder<T> b(info->fields);
                T::Reflect(b);
            }
        }
        return Insert(std::move(info), !std::is_void_v<Base>);
    }
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Get(std::type_index type);
    // The registered type of a component (its most derived type); null when unregistered.
    static const TypeInfo* Of(const Component& c) { return Get(typeid(c)); }
    static std::vector<const TypeInfo*> All();

private:
    static const TypeInfo& Insert(std::unique_ptr<TypeInfo> info, bool wantsBase);
};

// Registers Component, Behaviour, Transform and Collider. Called by the Engine constructor.
void RegisterCoreComponents();
