// Shared ownership that throws, instead of crashing, when an empty pointer is followed.
#pragma once

#include <memory>
#include <stdexcept>

template <class T>
class counting_ptr {
public:
    counting_ptr() = default;
    explicit counting_ptr(std::shared_ptr<T> object) : m_object(std::move(object)) {}

    T& operator*() const
    {
        if (!m_object)
            throw std::logic_error("use of NULL counting_ptr");
        return *m_object;
    }

    T* operator->() const { return &**this; }

private:
    std::shared_ptr<T> m_object;
};
