// The script host's object registry: which script object stands for which native object, and
// which class and prototype make the script peers of each native type. Used only from the
// script thread; the host's clean-up empties it.
//
// Keys are object addresses. That holds because the host turns off compacting GC and every
// class whose objects are mapped has a finaliser, so its objects are allocated tenured and never
// move.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "platform/script/engine.h"

namespace script {

// Deletes a native object of the mapping's type.
using NativeDeleter = void (*)(void* native);

struct ObjectMapping {
  void* native;
  JSObject* object;
  NativeDeleter deleter;
  bool rooted;
};

struct TypeRecord {
  std::uint32_t typeId;
  const JSClass* jsClass;
  JSObject* proto;
  JSObject* parentProto;
};

// The case-insensitive FNV-0 hash of a type name: start at 0, for each byte multiply by
// 16777619 (mod 2^32), then XOR the byte's upper-case form.
std::uint32_t typeIdOfName(const char* typeName);

// The type id of T by its run-time type name ("6MTRand"), computed once.
template <class T>
std::uint32_t typeIdOf() {
  static const std::uint32_t id = typeIdOfName(typeid(T).name());
  return id;
}

ObjectMapping* findMappingByObject(JSObject* object);
ObjectMapping* findMappingByNative(void* native);

// Adds the pair of mappings, not rooted. The caller makes sure that neither side is mapped yet.
// Ends the process with status -1 when there is no memory for the maps.
ObjectMapping* addMapping(void* native, JSObject* object, NativeDeleter deleter);

// Ties the mapping's script object to another native object, keeping its root; the caller
// deals with the native it held.
void rebindNative(ObjectMapping* mapping, void* native);

// Removes both mappings and frees them (unrooting the object); the native object is left alone.
void removeMapping(ObjectMapping* mapping);

// The finaliser's part for mapped classes: when `object` has a mapping, deletes its native
// object and removes the mapping. Nothing for unmapped objects (prototypes, and everything
// after the host has emptied the registry).
void finalizeMapped(JSObject* object);

TypeRecord* findType(std::uint32_t typeId);
// Adds the record unless one with this id is there; returns the record in the map.
// Ends the process with status -1 when there is no memory for it.
TypeRecord* addType(std::uint32_t typeId, const JSClass* jsClass, JSObject* proto,
                    JSObject* parentProto);

// The script peer of `native`: its mapping's object when there is one, else a new object of
// the type record found under `dynamicTypeId`, then `staticTypeId`, mapped and rooted until the
// registry is emptied. Null when there is no record or no object could be made.
JSObject* getOrCreatePeer(JSContext* cx, void* native, std::uint32_t dynamicTypeId,
                          std::uint32_t staticTypeId, NativeDeleter deleter);

template <class T>
JSObject* getOrCreatePeer(JSContext* cx, T* native) {
  if (!native) return nullptr;
  return getOrCreatePeer(cx, native, typeIdOfName(typeid(*native).name()), typeIdOf<T>(),
                         [](void* object) { delete static_cast<T*>(object); });
}

// Counts, for tests and checks.
unsigned mappingCount();
unsigned rootedCount();
unsigned typeCount();

// The host's side: tracing of roots and prototypes, and the final emptying.
void traceRegistry(JSTracer* tracer, void* data);
// Drops every root and every mapping and type record; native objects still mapped are deleted.
void clearRegistry();

}  // namespace script
