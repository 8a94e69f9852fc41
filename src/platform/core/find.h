#pragma once
// Finds over the loaded scenes (the active one, then the persistent one). Only objects active in
// the hierarchy count; destroyed ones are never found.

#include "platform/core/game_object.h"
#include "platform/core/runtime.h"

#include <vector>

namespace Engine {

template <class T> std::vector<T*> FindObjectsOfType() {
    std::vector<T*> found;
    Runtime& runtime = Runtime::Current();
    for (Scene* scene : {&runtime.activeScene(), &runtime.persistentScene()}) {
        for (const auto& object : scene->objects()) {
            if (object->activeInHierarchy()) {
                for (T* component : object->template GetComponents<T>()) {
                    found.push_back(component);
                }
            }
        }
    }
    return found;
}

template <class T> T* FindObjectOfType() {
    Runtime& runtime = Runtime::Current();
    for (Scene* scene : {&runtime.activeScene(), &runtime.persistentScene()}) {
        for (const auto& object : scene->objects()) {
            if (object->activeInHierarchy()) {
                if (T* component = object->template GetComponent<T>()) {
                    return component;
                }
            }
        }
    }
    return nullptr;
}

} // namespace Engine
