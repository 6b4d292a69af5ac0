// Scene and prefab files to objects; copies of object trees.
//
// Sections: reading values · building trees · resolving references · cloning.

#include "engine/core/AssetLoader.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "engine/core/EngineWorld.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"

using json = nlohmann::json;

namespace {
// Root entries have depth 0, so an object at depth 128 is still built and one at 129 ends the
// build. This bounds the recursion of BuildNode.
constexpr int kMaxDepth = 128;
// 64 MiB; a file of exactly this size is still read.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;
// Set by BuildScene and BuildPrefab once the text has parsed as JSON and has the expected outer
// form; a failure before that leaves the earlier count.
int g_lastContentErrors = 0;

// A reference waiting for the whole tree, since a path may name an object that comes later in the
// file. `addr` points straight into the component, so the field's storage must not move before
// ResolveRefs writes to it; `type` is borrowed from the registered field description.
struct PendingRef {
    void* addr;
    const FieldType* type;
    std::string path;
    std::string where;
    GameObject* base;  // where the path starts: an instance's root, or null for the file's root
};

// Every collector alive on this thread hears every content error, so a scene's collector
// also sees the errors of the prefabs its instances load.
std::vector<std::vector<std::string>*>& Collectors() {
    // One list per thread, so a build does not report to collectors living on another thread. The
    // pointers are borrowed: ContentErrorCollector adds its own and takes it out again when it
    // dies.
    static thread_local std::vector<std::vector<std::string>*> collectors;
    return collectors;
}

// The state of one build, passed by reference through all readers. It separates two kinds of
// failure: Content records a mistake and the build goes on without that value, while Fatal marks a
// structural error after which the callers unwind with false or null.
struct BuildContext {
    std::string source;
    std::vector<PendingRef> refs;
    int contentErrors = 0;
    // Empty as long as no structural error has occurred; BuildScene and BuildPrefab test this text
    // rather than BuildNode's return value.
    std::string fatal;
    bool isPrefab = false;
    // Borrowed pointers to the finished root objects, filled in before ResolveRefs because
    // ResolvePath starts its search from them.
    std::vector<GameObject*> roots;
    // Paths written inside a prefab instance's entry start at that instance.
    GameObject* refBase = nullptr;

    template <typename... A>
    void Content(fmt::format_string<A...> f, A&&... args) {
        ++contentErrors;
        const std::string message = source + ": " + fmt::format(f, std::forward<A>(args)...);
        spdlog::error("{}", message);
        for (std::vector<std::string>* c : Collectors()) c->push_back(message);
    }
    void Fatal(const std::string& where, const std::string& what) {
        // The first message is kept, so a later one cannot hide the original cause.
        if (fatal.empty()) fatal = source + ": " + (where.empty() ? "" : where + ": ") + what;
    }
};

const char* JsonTypeName(const json& v) { return v.type_name(); }

// ---- reading values ---------------------------------------------------------------------

bool ReadFloats(const json& v, float* out, std::size_t minCount, std::size_t maxCount, std::size_t& count) {
    // Slots past the array's length keep what the caller put there. ReadValue starts with zeros,
    // so [3, 4] read as a Vector3 gives (3, 4, 0), and it presets the fourth slot to 1 for a
    // colour without alpha.
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    count = v.size();
    return true;
}

// Takes "#RRGGBB" or "#RRGGBBAA", in either case. The parts are gathered in a local colour and
// assigned at the end, so a bad digit leaves the field unchanged.
bool ReadHexColor(const std::string& s, Color& c) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    auto hex = [&](std::size_t i, float& out) {
        unsigned v = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char ch = s[k];
            // Each digit moves the earlier one up four bits: "8C" gives 8, then 128 + 12 = 140,
            // which becomes 140 / 255, about 0.55.
            v <<= 4;
            if (ch >= '0' && ch <= '9')
                v |= unsigned(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                v |= unsigned(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                v |= unsigned(ch - 'A' + 10);
            else
                return false;
        }
        out = float(v) / 255.0f;
        return true;
    };
    Color r;
    if (!hex(1, r.r) || !hex(3, r.g) || !hex(5, r.b)) return false;
    r.a = 1.0f;
    if (s.size() == 9 && !hex(7, r.a)) return false;
    c = r;
    return true;
}

// Declared ahead because reading is mutually recursive: ReadValue reaches ReadField through
// structs, and ReadField comes back here for each value or list element.
bool ReadValue(const FieldType& t, void* addr, const json& v, BuildContext& ctx, const std::string& where);

// A picture path names a registered picture or a file under textures/ (a file that cannot
// be decoded here is the decoder's business, not the content's).
bool PictureFound(const std::string& path, BuildContext& ctx, const std::string& where) {
    // An empty path means no picture is wanted and is not an error. The callers have already
    // stored the loaded handle, so a false result reports the missing file without undoing the
    // assignment.
    if (path.empty() || Resources::PictureExists(path)) return true;
    ctx.Content("{}: no picture '{}' under textures/", where, path);
    return false;
}

bool ReadStructInto(const StructInfo& info, void* self, const json& v, BuildContext& ctx, const std::string& where);

// Fills one field in one of three ways: a property through its setter, a list element by element,
// anything else at its address. `self` must already point to the type that declares the field,
// which ApplyFields ensures with the owner's cast.
bool ReadField(const FieldInfo& f, void* self, const json& v, BuildContext& ctx, const std::string& where) {
    if (f.isProperty()) {
        // Properties are value kinds; read into a temporary of the kind's type.
        auto through = [&](auto tmp) {
            // The setter runs only after a successful read, so a wrong value leaves the property
            // as it was.
            if (!ReadValue(f.type, &tmp, v, ctx, where)) return false;
            f.set(self, &tmp);
            return true;
        };
        // The kind picks the C++ type of the temporary, which must match what the setter expects
        // behind the void pointer. Reference kinds could not work this way: ReadValue would queue
        // the address of a temporary that is gone by the time ResolveRefs writes to it.
        switch (f.type.kind) {
            case FieldKind::Bool:
                return through(bool{});
            case FieldKind::Int:
                return through(int{});
            case FieldKind::Long:
                return through(std::int64_t{});
            case FieldKind::Float:
                return through(float{});
            case FieldKind::Double:
                return through(double{});
            case FieldKind::String:
                return through(std::string{});
            case FieldKind::Vector2:
                return through(Vector2{});
            case FieldKind::Vector3:
                return through(Vector3{});
            case FieldKind::Quaternion:
                return through(Quaternion{});
            case FieldKind::Color:
                return through(Color{});
            case FieldKind::Rect:
                return through(Rect{});
            default:
                ctx.Content("{}: property of kind {} cannot be read from files", where, FieldKindName(f.type.kind));
                return false;
        }
    }
    void* addr = f.address(self);
    if (f.isList) {
        if (!v.is_array()) {
            ctx.Content("{}: expected a list, got {}", where, JsonTypeName(v));
            return false;
        }
        // The list takes the file's length, so a list in an override replaces the prefab's list
        // instead of adding to it. It is resized once, before any element is read, because queued
        // references hold element addresses that a later resize could move. A bad element is
        // reported and the rest are still read.
        f.listResize(addr, v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            ReadValue(f.type, f.listAt(addr, i), v[i], ctx, where + "[" + std::to_string(i) + "]");
        return true;
    }
    return ReadValue(f.type, addr, v, ctx, where);
}

// Checks the JSON kind before converting, so a mismatch becomes a content error instead of an
// exception and the target keeps its value. Kinds are strict where precision matters: 3 is
// accepted for a float, but 3.0 is refused for an int.
bool ReadValue(const FieldType& t, void* addr, const json& v, BuildContext& ctx, const std::string& where) {
    auto wrong = [&](const char* expected) {
        ctx.Content("{}: expected {}, got {}", where, expected, JsonTypeName(v));
        return false;
    };
    float f[4] = {0, 0, 0, 0};
    std::size_t n = 0;
    switch (t.kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) return wrong("true or false");
            *static_cast<bool*>(addr) = v.get<bool>();
            return true;
        case FieldKind::Int:
            if (!v.is_number_integer()) return wrong("a whole number");
            // The parser stores non-negative whole numbers as unsigned, so those are compared as
            // unsigned first; a value above the signed 64-bit range would otherwise wrap and might
            // seem to fit. 3000000000 is refused on this branch, while -5 takes the signed one.
            if (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                                       : (v.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                          v.get<std::int64_t>() > std::numeric_limits<int>::max()))
                return wrong("a 32-bit whole number");
            *static_cast<int*>(addr) = static_cast<int>(v.get<std::int64_t>());
            return true;
        case FieldKind::Long:
            if (!v.is_number_integer()) return wrong("a whole number");
            // Only an unsigned value can exceed the range here, since negative ones are already
            // held in 64 signed bits.
            if (v.is_number_unsigned() &&
                v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return wrong("a 64-bit whole number");
            *static_cast<std::int64_t*>(addr) = v.get<std::int64_t>();
            return true;
        case FieldKind::Float:
            if (!v.is_number()) return wrong("a number");
            *static_cast<float*>(addr) = v.get<float>();
            return true;
        case FieldKind::Double:
            if (!v.is_number()) return wrong("a number");
            *static_cast<double*>(addr) = v.get<double>();
            return true;
        case FieldKind::String:
            if (!v.is_string()) return wrong("a string");
            *static_cast<std::string*>(addr) = v.get<std::string>();
            return true;
        case FieldKind::Enum: {
            // A number is stored as it stands; only strings are looked up among the enum's names.
            if (v.is_number_integer()) {
                t.setEnum(addr, v.get<std::int64_t>());
                return true;
            }
            if (!v.is_string()) return wrong("an enum name");
            std::int64_t value = 0;
            if (!t.enumInfo || !t.enumInfo->ValueOf(v.get<std::string>(), value)) {
                std::string names;
                if (t.enumInfo)
                    for (const auto& [name, x] : t.enumInfo->values) names += (names.empty() ? "" : ", ") + name;
                ctx.Content("{}: '{}' is not one of: {}", where, v.get<std::string>(), names);
                return false;
            }
            t.setEnum(addr, value);
            return true;
        }
        case FieldKind::Vector2:
            // Two forms are accepted, {"x": 1, "y": 2} and [1, 2]. An object lacking a numeric x
            // or y falls through to ReadFloats, which refuses it because it is not an array.
            if (v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number()) {
                *static_cast<Vector2*>(addr) = {v["x"].get<float>(), v["y"].get<float>()};
                return true;
            }
            if (!ReadFloats(v, f, 2, 2, n)) return wrong("[x, y]");
            *static_cast<Vector2*>(addr) = {f[0], f[1]};
            return true;
        case FieldKind::Vector3:
            if (!ReadFloats(v, f, 2, 3, n)) return wrong("[x, y, z]");
            *static_cast<Vector3*>(addr) = {f[0], f[1], f[2]};
            return true;
        case FieldKind::Quaternion:
            // The length decides the meaning: three numbers are Euler angles in degrees, four are
            // quaternion parts. The latter are normalised because a rotation needs unit length, so
            // [0, 0, 0, 2] becomes (0, 0, 0, 1).
            if (!ReadFloats(v, f, 3, 4, n)) return wrong("Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
            *static_cast<Quaternion*>(addr) =
                n == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion(f[0], f[1], f[2], f[3]).normalized();
            return true;
        case FieldKind::Color:
            if (v.is_string()) {
                if (!ReadHexColor(v.get<std::string>(), *static_cast<Color*>(addr)))
                    return wrong("\"#RRGGBB\" or \"#RRGGBBAA\"");
                return true;
            }
            // Makes a three-part colour opaque; ReadFloats overwrites it when a fourth number is
            // given.
            f[3] = 1.0f;
            if (!ReadFloats(v, f, 3, 4, n)) return wrong("[r, g, b, a]");
            *static_cast<Color*>(addr) = {f[0], f[1], f[2], f[3]};
            return true;
        case FieldKind::Rect:
            if (!ReadFloats(v, f, 4, 4, n)) return wrong("[x, y, width, height]");
            *static_cast<Rect*>(addr) = {f[0], f[1], f[2], f[3]};
            return true;
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef: {
            // Null clears the reference at once, which lets an override remove a target set by the
            // prefab.
            if (v.is_null()) {
                t.setRef(addr, nullptr);
                return true;
            }
            if (!v.is_string()) return wrong("an object path");
            const std::string path = v.get<std::string>();
            // A "res:" path names a prefab resource instead of an object in this file, so it can
            // be resolved now. The field then points at the loaded prefab itself, not at a copy of
            // it.
            if (path.rfind("res:", 0) == 0) {
                GameObject* prefab = Resources::LoadPrefab(path.substr(4));
                if (!prefab) {
                    ctx.Content("{}: no prefab resource '{}'", where, path.substr(4));
                    return false;
                }
                Object* target = prefab;
                if (t.kind == FieldKind::ComponentRef) target = t.findComponent(*prefab);
                if (!target) {
                    ctx.Content("{}: prefab '{}' has no component of the field's type", where, path.substr(4));
                    return false;
                }
                t.setRef(addr, target);
                return true;
            }
            // The base is captured now because BuildNode puts ctx.refBase back when the instance's
            // entry ends, long before the path is resolved.
            ctx.refs.push_back({addr, &t, path, where, ctx.refBase});
            return true;
        }
        case FieldKind::Sprite:
            if (v.is_null()) {
                static_cast<std::shared_ptr<Sprite>*>(addr)->reset();
                return true;
            }
            if (!v.is_string()) return wrong("a sprite resource path");
            *static_cast<std::shared_ptr<Sprite>*>(addr) = Resources::LoadSprite(v.get<std::string>());
            return PictureFound(v.get<std::string>(), ctx, where);
        case FieldKind::Texture:
            if (v.is_null()) {
                static_cast<std::shared_ptr<Texture2D>*>(addr)->reset();
                return true;
            }
            if (!v.is_string()) return wrong("a texture resource path");
            *static_cast<std::shared_ptr<Texture2D>*>(addr) = Resources::LoadTexture(v.get<std::string>());
            return PictureFound(v.get<std::string>(), ctx, where);
        // An array may be shorter than the struct: [8, 8] sets the first two fields and leaves the
        // others alone. One with more elements than fields is refused. Errors inside a field are
        // reported there and do not stop the fields after it.
        case FieldKind::Struct:
            // A short struct may be written as an array of its fields in order ("padding": [8, 8, 4, 4]).
            if (v.is_array() && v.size() <= t.structInfo->fields.size()) {
                for (std::size_t i = 0; i < v.size(); ++i)
                    ReadField(t.structInfo->fields[i], addr, v[i], ctx, where + "[" + std::to_string(i) + "]");
                return true;
            }
            if (!v.is_object()) return wrong("an object, or an array of its fields in order");
            return ReadStructInto(*t.structInfo, addr, v, ctx, where);
    }
    return false;
}

// Walks the keys in the file, not the fields of the struct, so a field the file leaves out keeps
// its present value. An unknown key is reported and the remaining ones are still read.
bool ReadStructInto(const StructInfo& info, void* self, const json& v, BuildContext& ctx, const std::string& where) {
    for (auto it = v.begin(); it != v.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : info.fields)
            if (f.name == it.key()) field = &f;
        if (!field) {
            ctx.Content("{}: unknown field '{}'", where, it.key());
            continue;
        }
        ReadField(*field, self, it.value(), ctx, where + "." + it.key());
    }
    return true;
}

void ApplyFields(Component& c, const TypeInfo& info, const json& entry, BuildContext& ctx, const std::string& where) {
    // nlohmann::json keeps object keys sorted, so fields are applied in alphabetical order, not in
    // the order written. A property setter must therefore not rely on another field of the same
    // entry having been set first by its place in the file.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() == "$type") continue;
        const TypeInfo* owner = nullptr;
        // The field may be declared by a base type. `owner` receives that type, and its cast turns
        // the component pointer into one to that base, which is what the field's address is
        // computed from.
        const FieldInfo* field = info.FindField(it.key(), &owner);
        if (!field) {
            ctx.Content("{}: {} has no field '{}'", where, info.name, it.key());
            continue;
        }
        ReadField(*field, owner->cast(&c), it.value(), ctx, where + "." + it.key());
    }
}

// ---- building trees ---------------------------------------------------------------------

GameObject* BuildNode(const json& node, GameObject* parent, std::unique_ptr<GameObject>* rootOut, BuildContext& ctx,
                      const std::string& where, int depth);

// Climbs the base chain, so types derived from Transform count as well; a null info gives false.
bool IsTransformType(const TypeInfo* info) {
    for (const TypeInfo* x = info; x; x = x->base)
        if (x->name == "Transform") return true;
    return false;
}

// Adds the entries of a "components" array to `go`; false after a structural error.
bool AddComponents(GameObject& go, const json& comps, BuildContext& ctx, const std::string& where) {
    for (std::size_t i = 0; i < comps.size(); ++i) {
        // Builds the trail shown in messages, such as "HUD/Button.components[2]".
        const std::string cw = where + ".components[" + std::to_string(i) + "]";
        const json& entry = comps[i];
        // Without a type name the entry's meaning is unknown, so this stops the build, while a
        // well-formed entry of an unknown type below is only skipped.
        if (!entry.is_object() || !entry.contains("$type") || !entry["$type"].is_string()) {
            ctx.Fatal(cw, "a component entry must be an object with a \"$type\" string");
            return false;
        }
        const std::string typeName = entry["$type"].get<std::string>();
        const TypeInfo* info = ComponentRegistry::Find(typeName);
        if (!info) {
            ctx.Content("{}: unknown component type '{}' (skipped; is it registered?)", cw, typeName);
            continue;
        }
        // An object has one transform, set up by the "transform" key, so it must not be added a
        // second time as an ordinary component.
        if (IsTransformType(info)) {
            ctx.Content("{}: '{}' belongs in \"transform\", not in \"components\"", cw, typeName);
            continue;
        }
        if (!info->add) {
            ctx.Content("{}: '{}' is abstract and cannot be added", cw, typeName);
            continue;
        }
        Component* c = info->add(go);
        // Fields are read before the next entry is added, so components are created and filled one
        // at a time in array order.
        ApplyFields(*c, *info, entry, ctx, cw);
    }
    return true;
}

// Names a child for messages: "HUD/Button" when it has a name, "HUD/[2]" when the third child has
// none or is not an object. It runs before BuildNode has checked the child, so it tests each step
// itself.
std::string ChildWhere(const std::string& where, const json& child, std::size_t i) {
    return where + "/" +
           (child.is_object() && child.contains("name") && child["name"].is_string() ? child["name"].get<std::string>()
                                                                                     : "[" + std::to_string(i) + "]");
}

bool AddChildren(GameObject& go, const json& children, BuildContext& ctx, const std::string& where, int depth) {
    // Passes no rootOut because the parent takes ownership of each child. The first structural
    // error ends the loop, and the children already added stay with the parent.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (!BuildNode(children[i], &go, nullptr, ctx, ChildWhere(where, children[i], i), depth + 1)) return false;
    return true;
}

// One target of an instance's "overrides": {"Text": {fields}, "active": false,
// "components": [added], "children": [added]}; false after a structural error.
bool ApplyOverride(GameObject& target, const json& o, BuildContext& ctx, const std::string& where, int depth) {
    if (!o.is_object()) {
        ctx.Fatal(where, std::string("an override must be a JSON object, not ") + JsonTypeName(o));
        return false;
    }
    // Keys come in sorted order, with capitals before small letters. A key such as "Text" is thus
    // handled before "children" and "components", and changes the component the object already
    // has, not one added by the same override.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "active") {
            if (!v.is_boolean()) {
                ctx.Fatal(where, "\"active\" must be true or false");
                return false;
            }
            EngineWorld::SetActiveSelfQuietly(target, v.get<bool>());
        } else if (key == "components" || key == "children") {
            if (!v.is_array()) {
                ctx.Fatal(where, "\"" + key + "\" must be an array");
                return false;
            }
            if (key == "components" ? !AddComponents(target, v, ctx, where)
                                    : !AddChildren(target, v, ctx, where, depth))
                return false;
        } else {
            const TypeInfo* info = ComponentRegistry::Find(key);
            if (!info) {
                ctx.Content("{}: unknown component type '{}' in an override", where, key);
                continue;
            }
            if (!v.is_object()) {
                ctx.Fatal(where + "." + key, "component fields must be a JSON object");
                return false;
            }
            Component* c = nullptr;
            // An override never changes the kind of transform: the key must name the transform's
            // present type or one it derives from, otherwise it is reported below.
            if (IsTransformType(info)) {
                if (info->isInstance(&target.transform())) c = &target.transform();
            } else {
                // Slot 0 is the transform, handled above. The first match wins, so with two
                // components of one type this key reaches only the earlier one.
                for (std::size_t i = 1; i < target.componentCount() && !c; ++i)
                    if (info->isInstance(target.GetComponentAt(i))) c = target.GetComponentAt(i);
            }
            if (!c) {
                ctx.Content("{}: '{}' has no {} to override (add one under \"components\")", where, target.name, key);
                continue;
            }
            // Fields are looked up on the type named by the key, even if the component found is of
            // a derived type. Those not mentioned keep the prefab's values.
            ApplyFields(*c, *info, v, ctx, where + "." + key);
        }
    }
    return true;
}

// Builds the entry's object; attached under `parent` before its fields are read, so layout
// fields that depend on the parent see it.
GameObject* BuildNode(const json& node, GameObject* parent, std::unique_ptr<GameObject>* rootOut, BuildContext& ctx,
                      const std::string& where, int depth) {
    if (depth > kMaxDepth) {
        ctx.Fatal(where, "objects are nested more than " + std::to_string(kMaxDepth) + " deep");
        return nullptr;
    }
    if (!node.is_object()) {
        ctx.Fatal(where, std::string("an object entry must be a JSON object, not ") + JsonTypeName(node));
        return nullptr;
    }
    // An absent key succeeds and leaves the default in `out`; only a key of the wrong kind is
    // fatal.
    auto stringKey = [&](const char* key, std::string& out) {
        if (!node.contains(key)) return true;
        if (!node[key].is_string()) {
            ctx.Fatal(where, std::string("\"") + key + "\" must be a string");
            return false;
        }
        out = node[key].get<std::string>();
        return true;
    };
    std::string name = "GameObject", tag, prefabPath;
    bool hasTag = node.contains("tag");
    // The shape of the whole entry is checked before an object is created, so the code further
    // down can read these keys without testing their kinds again.
    if (!stringKey("name", name) || !stringKey("tag", tag) || !stringKey("prefab", prefabPath)) return nullptr;
    for (const char* key : {"components", "children"})
        if (node.contains(key) && !node[key].is_array()) {
            ctx.Fatal(where, std::string("\"") + key + "\" must be an array");
            return nullptr;
        }
    for (const char* key : {"transform", "overrides"})
        if (node.contains(key) && !node[key].is_object()) {
            ctx.Fatal(where, std::string("\"") + key + "\" must be an object");
            return nullptr;
        }
    if (node.contains("active") && !node["active"].is_boolean()) {
        ctx.Fatal(where, "\"active\" must be true or false");
        return nullptr;
    }
    if (node.contains("layer") && !node["layer"].is_number_integer()) {
        ctx.Fatal(where, "\"layer\" must be a whole number");
        return nullptr;
    }
    // A misspelt key such as "childern" would otherwise drop its contents silently; it is reported
    // and the rest of the entry is still built.
    for (auto it = node.begin(); it != node.end(); ++it) {
        static const char* known[] = {"name",       "tag",      "layer",  "active",   "transform",
                                      "components", "children", "prefab", "overrides"};
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) ctx.Content("{}: unknown key '{}' (ignored)", where, it.key());
    }
    if (node.contains("overrides") && prefabPath.empty())
        ctx.Content("{}: \"overrides\" apply only to an entry that names a \"prefab\" (ignored)", where);

    std::unique_ptr<GameObject> owned;
    if (!prefabPath.empty()) {
        // The loaded prefab serves as a template and is cloned, so the changes made below do not
        // reach it or other instances. If it cannot be found, an empty object takes its place,
        // which keeps the entry's children and the paths to it working.
        GameObject* prefab = Resources::LoadPrefab(prefabPath);
        if (prefab)
            owned = AssetLoader::CloneTree(*prefab);
        else
            ctx.Content("{}: no prefab '{}'; an empty object stands in", where, prefabPath);
    }
    const bool instance = !prefabPath.empty();
    if (!owned) owned = EngineWorld::NewDetached(name);
    // An instance keeps its prefab's name unless the entry gives one.
    if (!instance || node.contains("name")) owned->name = name;
    if (hasTag) owned->tag = tag;
    if (node.contains("layer")) owned->layer = node["layer"].get<int>();
    if (node.contains("active")) EngineWorld::SetActiveSelfQuietly(*owned, node["active"].get<bool>());

    // Taken before ownership moves away; the object itself stays where it is, so the pointer
    // remains good.
    GameObject* go = owned.get();
    // From here the parent or *rootOut owns the object, and a null return further down only
    // signals failure: the half-built tree is freed with its owner. A call without a parent must
    // therefore supply rootOut.
    if (parent)
        EngineWorld::AdoptChild(*parent, std::move(owned));
    else
        *rootOut = std::move(owned);

    // Inside an instance's entry, paths start at the instance, so the entry reads the same
    // wherever the instance sits.
    GameObject* const outerBase = ctx.refBase;
    // An instance nested in another's entry gets its own base for its fields, children and
    // overrides, and the outer base returns afterwards.
    if (instance) ctx.refBase = go;
    // Restoring in a destructor covers each return below, including the early null ones; a base
    // left behind would send the paths of the next entries to the wrong object.
    struct RestoreBase {
        BuildContext& ctx;
        GameObject* base;
        ~RestoreBase() { ctx.refBase = base; }
    } restore{ctx, outerBase};

    if (node.contains("transform")) {
        const json& t = node["transform"];
        // The type the transform has now, which for an instance may already be a derived one from
        // the prefab.
        const TypeInfo* info = ComponentRegistry::Of(go->transform());
        if (t.contains("$type")) {
            const TypeInfo* wanted =
                t["$type"].is_string() ? ComponentRegistry::Find(t["$type"].get<std::string>()) : nullptr;
            // The type must be registered, be a transform and be creatable. If not, the mistake is
            // reported and the fields are still applied using the present type.
            if (!wanted || !IsTransformType(wanted) || !wanted->add) {
                ctx.Content("{}.transform: '{}' is not a registered transform type", where, t["$type"].dump());
            } else if (!wanted->isInstance(&go->transform())) {
                // Adding a transform type replaces the object's transform, so the code asks for
                // go->transform() again afterwards instead of keeping a reference from before.
                wanted->add(*go);
                info = wanted;
            } else {
                info = ComponentRegistry::Of(go->transform());
            }
        }
        // The transform comes before components and children, so those are read against a parent
        // whose own layout fields are already set.
        if (info) ApplyFields(go->transform(), *info, t, ctx, where + ".transform");
    }

    if (node.contains("components") && !AddComponents(*go, node["components"], ctx, where)) return nullptr;
    if (node.contains("children") && !AddChildren(*go, node["children"], ctx, where, depth)) return nullptr;

    // Overrides come last so that their paths can also reach the children this entry has just
    // added.
    if (node.contains("overrides") && instance) {
        const json& overrides = node["overrides"];
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string ow = where + ".overrides[\"" + it.key() + "\"]";
            GameObject* target = go;
            // An empty key or "." means the instance's own root; any other key is a path below it,
            // such as "Panel/Title".
            if (!it.key().empty() && it.key() != ".") {
                Transform* t = go->transform().Find(it.key());
                if (!t) {
                    // A path that leads nowhere is a content error, so the other overrides are
                    // still applied.
                    ctx.Content("{}: '{}' has no object at '{}'", ow, go->name, it.key());
                    continue;
                }
                target = &t->gameObject();
            }
            if (!ApplyOverride(*target, it.value(), ctx, ow, depth)) return nullptr;
        }
    }
    return go;
}

// ---- resolving references -----------------------------------------------------------------

// A path starts at `base` (an instance's root) or at the file's root: the prefab's root
// object, or, in a scene, the list of root objects (so its first step names one). Leading
// "../" steps climb to the parent, so an instance can point at objects beside it.
GameObject* ResolvePath(const BuildContext& ctx, GameObject* base, std::string_view path) {
    GameObject* at = base;
    if (!at && ctx.isPrefab) at = ctx.roots.empty() ? nullptr : ctx.roots.front();
    // With no base and no prefab root, the path starts at the scene's list of roots. That list is
    // not an object: it has no parent to climb to and cannot itself be a target.
    bool sceneRoot = !at;
    while (path.rfind("./", 0) == 0) path.remove_prefix(2);
    // Each "../" drops three characters and a closing ".." drops two. From an instance at
    // HUD/Shop, "../Title" climbs to HUD and leaves "Title" to be found there. A step above a root
    // object finds no target.
    while (path == ".." || path.rfind("../", 0) == 0) {
        Transform* up = at ? at->transform().parent() : nullptr;
        if (!up) return nullptr;
        at = &up->gameObject();
        path.remove_prefix(path.size() > 2 ? 3 : 2);
    }
    // Nothing is left to descend, so the answer is the object reached so far.
    if (path.empty() || path == ".") return sceneRoot ? nullptr : at;
    if (!sceneRoot) {
        Transform* t = at->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // Splits off the root's name: "HUD/Top/Coins" gives "HUD" and "Top/Coins", and a path without
    // a slash leaves the rest empty.
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Roots may share a name, so a root that matches but lacks the rest of the path does not end
    // the search. When the path is only a name, the first such root is taken.
    for (GameObject* r : ctx.roots) {
        if (r->name != first) continue;
        if (rest.empty()) return r;
        if (Transform* t = r->transform().Find(rest)) return &t->gameObject();
    }
    return nullptr;
}

// Runs once all objects exist and ctx.roots is filled. A path that cannot be resolved is reported
// and its field left untouched, and the remaining references are still tried.
void ResolveRefs(BuildContext& ctx) {
    for (const PendingRef& ref : ctx.refs) {
        GameObject* target = ResolvePath(ctx, ref.base, ref.path);
        if (!target) {
            ctx.Content("{}: no object at path '{}'{}", ref.where, ref.path,
                        ref.base ? " (from the instance '" + ref.base->name + "')" : std::string());
            continue;
        }
        if (ref.type->kind == FieldKind::ComponentRef) {
            // The path names only an object; the field's own type decides which of its components
            // is meant.
            Component* c = ref.type->findComponent(*target);
            if (!c) {
                ctx.Content("{}: object '{}' has no component of the field's type", ref.where, ref.path);
                continue;
            }
            ref.type->setRef(ref.addr, c);
        } else {
            ref.type->setRef(ref.addr, target);
        }
    }
}

// Turns exceptions into a false result with a message. Malformed text is told apart from other
// failures, such as running out of memory, and `out` is assigned only after a complete parse.
bool ParseJson(std::string_view text, const std::string& source, json& out, std::string& error) {
    try {
        out = json::parse(text.begin(), text.end());
        return true;
    } catch (const json::parse_error& e) {
        error = source + ": not valid JSON (" + e.what() + ")";
    } catch (const std::exception& e) {
        error = source + ": cannot be read (" + e.what() + ")";
    }
    return false;
}

// ---- cloning ----------------------------------------------------------------------------------

using CloneMap = std::unordered_map<const Object*, Object*>;

void CopyField(const FieldInfo& f, void* src, void* dst, const CloneMap& map);

// Copies one value between two fields of the same kind. Plain kinds are assigned; references are
// redirected through the map, which must therefore already hold the whole tree.
void CopyValue(const FieldType& t, const void* src, void* dst, const CloneMap& map) {
    switch (t.kind) {
        case FieldKind::Bool:
            *static_cast<bool*>(dst) = *static_cast<const bool*>(src);
            break;
        case FieldKind::Int:
            *static_cast<int*>(dst) = *static_cast<const int*>(src);
            break;
        case FieldKind::Long:
            *static_cast<std::int64_t*>(dst) = *static_cast<const std::int64_t*>(src);
            break;
        case FieldKind::Float:
            *static_cast<float*>(dst) = *static_cast<const float*>(src);
            break;
        case FieldKind::Double:
            *static_cast<double*>(dst) = *static_cast<const double*>(src);
            break;
        case FieldKind::String:
            *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src);
            break;
        case FieldKind::Enum:
            // Goes through the type's own accessors because the enum's size is not known here.
            t.setEnum(dst, t.getEnum(src));
            break;
        case FieldKind::Vector2:
            *static_cast<Vector2*>(dst) = *static_cast<const Vector2*>(src);
            break;
        case FieldKind::Vector3:
            *static_cast<Vector3*>(dst) = *static_cast<const Vector3*>(src);
            break;
        case FieldKind::Quaternion:
            *static_cast<Quaternion*>(dst) = *static_cast<const Quaternion*>(src);
            break;
        case FieldKind::Color:
            *static_cast<Color*>(dst) = *static_cast<const Color*>(src);
            break;
        case FieldKind::Rect:
            *static_cast<Rect*>(dst) = *static_cast<const Rect*>(src);
            break;
        // Copies the shared pointer, so original and clone use the same picture.
        case FieldKind::Sprite:
            *static_cast<std::shared_ptr<Sprite>*>(dst) = *static_cast<const std::shared_ptr<Sprite>*>(src);
            break;
        case FieldKind::Texture:
            *static_cast<std::shared_ptr<Texture2D>*>(dst) = *static_cast<const std::shared_ptr<Texture2D>*>(src);
            break;
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef: {
            // A target inside the cloned tree is swapped for its copy. One outside it, such as a
            // prefab set by a "res:" path, is absent from the map and stays shared, and null stays
            // null.
            Object* target = t.getRef(src);
            if (auto it = map.find(target); it != map.end()) target = it->second;
            t.setRef(dst, target);
            break;
        }
        case FieldKind::Struct:
            // The accessors take non-const pointers, hence the cast; the source is only read from.
            for (const FieldInfo& f : t.structInfo->fields) CopyField(f, const_cast<void*>(src), dst, map);
            break;
    }
}

void CopyField(const FieldInfo& f, void* src, void* dst, const CloneMap& map) {
    if (f.isProperty()) {
        // A property has no address to copy from, so its value travels from getter to setter
        // through a temporary. The kinds listed are the same as in ReadField, so each property
        // that a file can fill is also carried into a clone.
        auto through = [&](auto tmp) {
            f.get(src, &tmp);
            f.set(dst, &tmp);
        };
        switch (f.type.kind) {
            case FieldKind::Bool:
                through(bool{});
                break;
            case FieldKind::Int:
                through(int{});
                break;
            case FieldKind::Long:
                through(std::int64_t{});
                break;
            case FieldKind::Float:
                through(float{});
                break;
            case FieldKind::Double:
                through(double{});
                break;
            case FieldKind::String:
                through(std::string{});
                break;
            case FieldKind::Vector2:
                through(Vector2{});
                break;
            case FieldKind::Vector3:
                through(Vector3{});
                break;
            case FieldKind::Quaternion:
                through(Quaternion{});
                break;
            case FieldKind::Color:
                through(Color{});
                break;
            case FieldKind::Rect:
                through(Rect{});
                break;
            default:
                break;
        }
        return;
    }
    void* s = f.address(src);
    void* d = f.address(dst);
    if (f.isList) {
        const std::size_t n = f.listSize(s);
        // Resizing first replaces whatever the new component's constructor put in the list and
        // gives each copied element a place.
        f.listResize(d, n);
        for (std::size_t i = 0; i < n; ++i) CopyValue(f.type, f.listAt(s, i), f.listAt(d, i), map);
    } else {
        CopyValue(f.type, s, d, map);
    }
}

// The first pass of a clone: it creates objects and components, records each original and its copy
// in `map`, and lists the components in `pairs`. Fields are left to CloneTree, because a reference
// may point to an object not yet created.
std::unique_ptr<GameObject> CloneStructure(const GameObject& src, CloneMap& map,
                                           std::vector<std::pair<const Component*, Component*>>& pairs) {
    std::unique_ptr<GameObject> go = EngineWorld::NewDetached(src.name);
    go->tag = src.tag;
    go->layer = src.layer;
    EngineWorld::SetActiveSelfQuietly(*go, src.activeSelf());
    map[&src] = go.get();
    const Transform& st = src.transform();
    // The dynamic types are compared, since a derived transform must be created on the copy before
    // its values can be taken over.
    if (typeid(st) != typeid(Transform)) {
        if (const TypeInfo* info = ComponentRegistry::Of(st); info && info->add)
            info->add(*go);
        else
            spdlog::error("Instantiate: the transform type of '{}' is not registered; a plain Transform is used",
                          src.name);
    }
    // Must follow the replacement above, or the values would go to the transform being replaced.
    // Transforms are not put in `pairs`, so this call is what carries their values over.
    go->transform().CopyFrom(st);
    // Mapped like any component, so a reference to a transform in the tree also moves to the copy.
    map[&st] = &go->transform();
    // Starts at 1 because the transform in slot 0 is already done.
    for (std::size_t i = 1; i < src.componentCount(); ++i) {
        const Component* c = src.GetComponentAt(i);
        const TypeInfo* info = ComponentRegistry::Of(*c);
        // Without a registered type there is no way to create the component or list its fields, so
        // it is logged and the rest of the object is still copied.
        if (!info || !info->add) {
            spdlog::error("Instantiate: a component of '{}' ({}) is not registered and is not copied", src.name,
                          typeid(*c).name());
            continue;
        }
        Component* copy = info->add(*go);
        map[c] = copy;
        pairs.emplace_back(c, copy);
    }
    for (int i = 0; i < src.transform().childCount(); ++i) {
        const GameObject& child = src.transform().GetChild(i)->gameObject();
        // The child's whole subtree is built before it is attached, and children keep their order.
        EngineWorld::AdoptChild(*go, CloneStructure(child, map, pairs));
    }
    return go;
}
}  // namespace

namespace AssetLoader {

// The number of content errors in the most recent build, whether that build succeeded or ended in
// a structural error.
int LastContentErrorCount() { return g_lastContentErrors; }

// Registers the address of errors_, so the collector must stay in place while it lives and must be
// destroyed on the thread that created it.
ContentErrorCollector::ContentErrorCollector() { Collectors().push_back(&errors_); }
// Removes by address, so collectors may end in any order.
ContentErrorCollector::~ContentErrorCollector() { std::erase(Collectors(), &errors_); }

// Walks a built tree and gives one message for each required reference left empty, with the
// object's path from the root. It changes nothing and does not add to the content error count.
std::vector<std::string> MissingRequiredReferences(const GameObject& root) {
    std::vector<std::string> out;
    // A lambda cannot name itself, so it receives itself as `self` in order to recurse into the
    // children.
    auto walk = [&](auto& self, const GameObject& go, const std::string& path) -> void {
        // Starts at 0, so the transform's fields are checked too.
        for (std::size_t i = 0; i < go.componentCount(); ++i) {
            // The cast and address functions take non-const pointers; the component is only read.
            Component* c = const_cast<Component*>(go.GetComponentAt(i));
            const TypeInfo* info = ComponentRegistry::Of(*c);
            if (!info) continue;
            for (const auto& [owner, field] : info->AllFields()) {
                // Properties are left out because they have no address to read, and files cannot
                // set references through them.
                if (!field->required || field->isProperty()) continue;
                if (field->type.kind != FieldKind::ObjectRef && field->type.kind != FieldKind::ComponentRef) continue;
                void* addr = field->address(owner->cast(c));
                bool empty = false;
                if (field->isList) {
                    const std::size_t n = field->listSize(addr);
                    empty = n == 0;
                    // A required list counts as empty when it has no elements or when one of them
                    // is null, so [A, null] is reported, once for the whole list.
                    for (std::size_t k = 0; k < n; ++k) empty = empty || !field->type.getRef(field->listAt(addr, k));
                } else {
                    empty = !field->type.getRef(addr);
                }
                if (empty) out.push_back(path + ": " + info->name + "." + field->name + " is required but empty");
            }
        }
        for (int i = 0; i < go.transform().childCount(); ++i) {
            const GameObject& child = go.transform().GetChild(i)->gameObject();
            self(self, child, path + "/" + child.name);
        }
    };
    walk(walk, root, root.name);
    return out;
}

bool ReadTextFile(const std::filesystem::path& file, std::string& out, std::string& error) {
    // The error_code forms are used so that file system failures come back as a message instead of
    // an exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "'" + file.string() + "' does not exist or is not a file";
        return false;
    }
    const auto size = std::filesystem::file_size(file, ec);
    // The size is tested before anything is read, so an oversized file costs no memory. `ec` has
    // to be checked as well, because `size` means nothing after a failure.
    if (ec || size > kMaxFileBytes) {
        error = "'" + file.string() + "' is too large or unreadable";
        return false;
    }
    // Binary mode keeps the bytes as they are, without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "'" + file.string() + "' cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

namespace {

// The race scenes are loaded again for every race, and reading their text into a document
// costs as much as building the objects from it; the last few documents are kept, for the
// same file name and the very same text only.
std::shared_ptr<const json> ParsedScene(std::string_view text, const std::string& sourceName, std::string& error) {
    // The full text is stored and compared, so a scene edited under the same name is parsed
    // afresh.
    struct Entry {
        std::string source, text;
        std::shared_ptr<const json> doc;
    };
    constexpr std::size_t kKept = 4;
    // The list is shared by all threads, so both the search and the insertion hold this lock.
    static std::mutex lock;
    static std::vector<Entry> kept;  // most recently used first
    {
        std::lock_guard guard(lock);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].source != sourceName || kept[i].text != text) continue;
            // Moves entry i to the front and keeps the order of the others: [A, B, C, D] with i =
            // 2 becomes [C, A, B, D].
            std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            // The caller receives a share of a const document, so it stays whole even if the entry
            // is dropped while a scene is being built from it.
            return kept.front().doc;
        }
    }
    auto doc = std::make_shared<json>();
    // Parsing happens outside the lock, so a long scene does not hold up other threads. Text that
    // fails to parse is not stored.
    if (!ParseJson(text, sourceName, *doc, error)) return nullptr;
    std::lock_guard guard(lock);
    kept.insert(kept.begin(), Entry{sourceName, std::string(text), doc});
    // A fifth entry pushes out the one at the back, which was used least recently.
    if (kept.size() > kKept) kept.pop_back();
    return doc;
}

}  // namespace

// Builds all or nothing as far as structure goes: `roots` is extended only after every object has
// been built, and a structural error frees what was made. Content errors are counted and logged,
// and the result is still true.
bool BuildScene(std::string_view text, const std::string& sourceName, std::vector<std::unique_ptr<GameObject>>& roots,
                std::string& error) {
    // Held until the end of the function, because `doc` and `objects` refer into it.
    const std::shared_ptr<const json> parsed = ParsedScene(text, sourceName, error);
    if (!parsed) return false;
    const json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = sourceName + ": a scene file must be an object with an \"objects\" array";
        return false;
    }
    BuildContext ctx;
    ctx.source = sourceName;
    std::vector<std::unique_ptr<GameObject>> built;
    const json& objects = doc["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::unique_ptr<GameObject> root;
        const std::string where =
            objects[i].is_object() && objects[i].contains("name") && objects[i]["name"].is_string()
                ? objects[i]["name"].get<std::string>()
                : "objects[" + std::to_string(i) + "]";
        BuildNode(objects[i], nullptr, &root, ctx, where, 0);
        // The return value of BuildNode is not needed: a null result always comes with a fatal
        // text, and this text is what the caller must be given.
        if (!ctx.fatal.empty()) {
            error = ctx.fatal;
            g_lastContentErrors = ctx.contentErrors;
            return false;
        }
        // Moving the unique_ptr in the next line leaves the object in place, so the raw pointer
        // stays valid for ResolveRefs.
        ctx.roots.push_back(root.get());
        built.push_back(std::move(root));
    }
    // Waits for the whole loop, since a path in the first root may name the last one.
    ResolveRefs(ctx);
    g_lastContentErrors = ctx.contentErrors;
    // Appends, so roots already in the caller's list are kept.
    for (auto& r : built) roots.push_back(std::move(r));
    return true;
}

// The document itself is the root entry, unlike a scene with its "objects" array, and isPrefab
// makes paths start inside that root. Returns null on invalid JSON or a structural error; content
// errors still give a usable tree.
std::unique_ptr<GameObject> BuildPrefab(std::string_view text, const std::string& sourceName, std::string& error) {
    json doc;
    if (!ParseJson(text, sourceName, doc, error)) return nullptr;
    BuildContext ctx;
    ctx.source = sourceName;
    ctx.isPrefab = true;
    std::unique_ptr<GameObject> root;
    BuildNode(doc, nullptr, &root, ctx,
              doc.is_object() && doc.contains("name") && doc["name"].is_string() ? doc["name"].get<std::string>()
                                                                                 : std::string("(root)"),
              0);
    // Stored before the fatal check so that a failed build leaves its count too, and stored again
    // below because resolving references can add more errors.
    g_lastContentErrors = ctx.contentErrors;
    if (!ctx.fatal.empty()) {
        error = ctx.fatal;
        return nullptr;
    }
    // ResolvePath takes its starting object from this list, so the root has to be in it first.
    ctx.roots.push_back(root.get());
    ResolveRefs(ctx);
    g_lastContentErrors = ctx.contentErrors;
    return root;
}

// Works in two passes: CloneStructure creates everything and fills the map, then the fields are
// copied with references redirected. By then each copied target is in the map, even when two
// components refer to each other.
std::unique_ptr<GameObject> CloneTree(const GameObject& original) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::unique_ptr<GameObject> root = CloneStructure(original, map, pairs);
    for (const auto& [src, dst] : pairs) {
        // Not null here, because CloneStructure pairs only components whose type it has found.
        const TypeInfo* info = ComponentRegistry::Of(*src);
        // Inherited fields are included. Source and copy are both cast to the type that declares
        // the field, so its address is computed from the right base in each.
        for (const auto& [owner, field] : info->AllFields())
            CopyField(*field, owner->cast(const_cast<Component*>(src)), owner->cast(dst), map);
    }
    return root;
}

}  // namespace AssetLoader
