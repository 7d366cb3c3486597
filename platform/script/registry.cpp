/*
 * Links native objects with their script peers and keeps the script types by id. Each link is one
 * record threaded through two uthash tables, so it can be found from either side and must enter
 * and leave both together. getOrCreatePeer makes rooted links, addMapping unrooted ones;
 * finalizeMapped ends a single link and clearRegistry ends everything. Rooted peers and prototypes
 * stay alive only if the collector is given traceRegistry. The tables are unlocked globals.
 */
#include "platform/script/registry.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

// The maps cannot work without memory: the process ends, as the bindings have always done.
#define uthash_fatal(message) _exit(-1)
#include <uthash.h>

namespace script {
namespace {

// One record sits in both object maps.
struct MappingRecord {
  ObjectMapping mapping;
  JS::Heap<JSObject*> root;  // traced while mapping.rooted
  // uthash keeps its links inside the element, so membership in two tables needs two handles.
  UT_hash_handle byNative;
  UT_hash_handle byObject;
};

struct TypeEntry {
  TypeRecord record;
  JS::Heap<JSObject*> proto;
  JS::Heap<JSObject*> parentProto;
  UT_hash_handle hh;
};

MappingRecord* g_byNative = nullptr;
MappingRecord* g_byObject = nullptr;
TypeEntry* g_types = nullptr;

template <class T>
T* allocateOrExit() {
  // Pairs with release: calloc and free supply the memory, while placement new and the explicit
  // destructor run the JS::Heap members' own set-up and barriers. Plain free would skip those.
  void* memory = calloc(1, sizeof(T));
  if (!memory) _exit(-1);
  return new (memory) T();
}

template <class T>
void release(T* entry) {
  entry->~T();
  free(entry);
}

// Steps back from the embedded mapping to the record around it. Valid only for a mapping that this
// registry handed out, never for a copy.
MappingRecord* recordOf(ObjectMapping* mapping) {
  return reinterpret_cast<MappingRecord*>(reinterpret_cast<char*>(mapping) -
                                          offsetof(MappingRecord, mapping));
}

}  // namespace

// Letter case does not count: "a" and "A" both give 65. The multiplication wraps at 32 bits, and
// the order of the letters matters.
std::uint32_t typeIdOfName(const char* typeName) {
  std::uint32_t hash = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(typeName); *p; ++p) {
    hash *= 16777619u;
    // toupper needs a value in unsigned char range, which is why the name is read through an
    // unsigned pointer.
    hash ^= static_cast<std::uint32_t>(std::toupper(*p));
  }
  return hash;
}

ObjectMapping* findMappingByObject(JSObject* object) {
  MappingRecord* found = nullptr;
  HASH_FIND(byObject, g_byObject, &object, sizeof object, found);
  return found ? &found->mapping : nullptr;
}

ObjectMapping* findMappingByNative(void* native) {
  MappingRecord* found = nullptr;
  HASH_FIND(byNative, g_byNative, &native, sizeof native, found);
  return found ? &found->mapping : nullptr;
}

// Does not look for an existing link, so callers must first make sure that neither key is present.
// The new record is unrooted: it does not keep the object alive.
ObjectMapping* addMapping(void* native, JSObject* object, NativeDeleter deleter) {
  MappingRecord* record = allocateOrExit<MappingRecord>();
  record->mapping = {native, object, deleter, false};
  HASH_ADD(byNative, g_byNative, mapping.native, sizeof(void*), record);
  HASH_ADD(byObject, g_byObject, mapping.object, sizeof(JSObject*), record);
  return &record->mapping;
}

void rebindNative(ObjectMapping* mapping, void* native) {
  MappingRecord* record = recordOf(mapping);
  // uthash files a record under its key's hash, so the key may change only while the record is out
  // of that table. The object table is keyed by the other field and needs no update.
  HASH_DELETE(byNative, g_byNative, record);
  record->mapping.native = native;
  HASH_ADD(byNative, g_byNative, mapping.native, sizeof(void*), record);
}

void removeMapping(ObjectMapping* mapping) {
  MappingRecord* record = recordOf(mapping);
  HASH_DELETE(byNative, g_byNative, record);
  // Both tables must let go before the memory is freed, or one would keep a dangling link.
  HASH_DELETE(byObject, g_byObject, record);
  release(record);
}

// Ends the link of a dying script object. Objects without a link are ignored, and a null deleter
// means that the native object outlives its peer.
void finalizeMapped(JSObject* object) {
  ObjectMapping* mapping = findMappingByObject(object);
  if (!mapping) return;
  if (mapping->native && mapping->deleter) mapping->deleter(mapping->native);
  removeMapping(mapping);
}

TypeRecord* findType(std::uint32_t typeId) {
  TypeEntry* found = nullptr;
  HASH_FIND(hh, g_types, &typeId, sizeof typeId, found);
  return found ? &found->record : nullptr;
}

TypeRecord* addType(std::uint32_t typeId, const JSClass* jsClass, JSObject* proto,
                    JSObject* parentProto) {
  // The first registration of an id wins; the class and prototypes passed later are ignored.
  if (TypeRecord* existing = findType(typeId)) return existing;
  TypeEntry* entry = allocateOrExit<TypeEntry>();
  entry->record = {typeId, jsClass, proto, parentProto};
  entry->proto = proto;
  entry->parentProto = parentProto;
  HASH_ADD(hh, g_types, record.typeId, sizeof(std::uint32_t), entry);
  return &entry->record;
}

JSObject* getOrCreatePeer(JSContext* cx, void* native, std::uint32_t dynamicTypeId,
                          std::uint32_t staticTypeId, NativeDeleter deleter) {
  // One native object keeps one peer, so script identity comparisons hold. The type ids and
  // deleter passed with a repeated call have no effect.
  if (ObjectMapping* existing = findMappingByNative(native)) return existing->object;
  TypeRecord* type = findType(dynamicTypeId);
  // The dynamic type gives the most specific prototype; when it was never registered, the declared
  // type serves instead. With neither known there is no peer, and no exception is raised.
  if (!type) type = findType(staticTypeId);
  if (!type) return nullptr;
  JS::RootedObject proto(cx, type->proto);
  JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, type->jsClass, proto));
  if (!object) {
    // No peer: the caller gives the script null and succeeds, so the engine's error must go.
    JS_ClearPendingException(cx);
    return nullptr;
  }
  MappingRecord* record = recordOf(addMapping(native, object, deleter));
  record->root = object;
  // From here traceRegistry keeps the peer alive even when no script refers to it, for as long as
  // the flag stays set.
  record->mapping.rooted = true;
  return object;
}

unsigned mappingCount() { return HASH_CNT(byObject, g_byObject); }

unsigned rootedCount() {
  unsigned count = 0;
  // Each record is in both tables, so walking one of them visits every link once.
  for (MappingRecord* r = g_byObject; r; r = static_cast<MappingRecord*>(r->byObject.next)) {
    if (r->mapping.rooted) ++count;
  }
  return count;
}

unsigned typeCount() { return HASH_COUNT(g_types); }

void traceRegistry(JSTracer* tracer, void*) {
  for (MappingRecord* r = g_byObject; r; r = static_cast<MappingRecord*>(r->byObject.next)) {
    // Unrooted peers are skipped on purpose: tracing them would keep them from ever being
    // collected.
    if (r->mapping.rooted) JS::TraceEdge(tracer, &r->root, "registry peer");
  }
  // The records keep raw prototypes for the peers they make: keep those alive too, even when a
  // script deletes the global constructor.
  for (TypeEntry* t = g_types; t; t = static_cast<TypeEntry*>(t->hh.next)) {
    if (t->proto) JS::TraceEdge(tracer, &t->proto, "registry prototype");
    if (t->parentProto) JS::TraceEdge(tracer, &t->parentProto, "registry parent prototype");
  }
}

// Runs the deleters of all remaining links, rooted or not, then drops the types. Pointers obtained
// from the registry earlier are invalid afterwards.
void clearRegistry() {
  MappingRecord* record;
  MappingRecord* next;
  // HASH_ITER fetches the next record before the body runs, which allows removeMapping to free the
  // current one.
  HASH_ITER(byObject, g_byObject, record, next) {
    if (record->mapping.native && record->mapping.deleter) {
      record->mapping.deleter(record->mapping.native);
    }
    removeMapping(&record->mapping);
  }
  TypeEntry* type;
  TypeEntry* nextType;
  HASH_ITER(hh, g_types, type, nextType) {
    HASH_DEL(g_types, type);
    release(type);
  }
}

}  // namespace script
