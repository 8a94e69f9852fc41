#pragma once
// Live components of one kind, for the renderer to walk without searching every scene object.
// A component joins when it is made (or copied) and leaves when its memory goes, so the list
// holds destroyed and inactive ones too; readers check isActiveAndEnabled().

#include <algorithm>
#include <vector>

namespace Engine {

template <class T> class ComponentRegistry {
public:
    static const std::vector<T*>& Items() { return List(); }

    static void Add(T* item) { List().push_back(item); }
    // Keeps the order of the others: "first camera" and draw order follow creation order.
    static void Remove(T* item) {
        auto& list = List();
        const auto found = std::find(list.rbegin(), list.rend(), item);
        if (found != list.rend()) {
            list.erase(std::next(found).base());
        }
    }

private:
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
};

} // namespace Engine
