// Common base of every retained-mode object: shared ownership and a name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rm {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetName() const { return m_name; }
    // A number the program keeps with the object for its own use (0 until set).
    void SetAppData(std::uint64_t data) { m_appData = data; }
    std::uint64_t GetAppData() const { return m_appData; }

protected:
    template <typename T>
    std::shared_ptr<T> SharedAs()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <typename T>
    std::shared_ptr<const T> SharedAs() const
    {
        return std::static_pointer_cast<const T>(shared_from_this());
    }

private:
    std::string m_name;
    std::uint64_t m_appData = 0;
};

} // namespace rm
