#pragma once

#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

// The type-keyed registry of services that the root fills once and every screen reads.
// Services are owned by the root; the registry only hands out pointers to them.
class ServiceRegistry {
public:
    static ServiceRegistry &instance()
    {
        static ServiceRegistry registry;
        return registry;
    }

    template <class T> void provide(T *service) { _services[std::type_index(typeid(T))] = service; }

    template <class T> T *find() const
    {
        auto it = _services.find(std::type_index(typeid(T)));
        return it == _services.end() ? nullptr : static_cast<T *>(it->second);
    }

    // A screen that looks up a service the root never provided is a programming error.
    template <class T> T &get() const
    {
        T *service = find<T>();
        if (!service)
            throw std::logic_error(std::string("service not provided: ") + typeid(T).name());
        return *service;
    }

    template <class T> void remove() { _services.erase(std::type_index(typeid(T))); }
    void clear() { _services.clear(); }

private:
    std::unordered_map<std::type_index, void *> _services;
};

inline ServiceRegistry &services() { return ServiceRegistry::instance(); }
