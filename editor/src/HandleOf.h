#pragma once
// A weak handle to an engine object, its type taken from the pointer.
#include "engine/Handle.h"

namespace Quill {
template <class T>
engine::Handle<T> HandleOf(T* object) {
    return engine::Handle<T>(object);
}
}  // namespace Quill
