#pragma once

#include "VXFramework/ControlBase/Skin/ControlCreateFunction.h"
#include "VXFramework/ControlBase/Skin/LayoutDescriptor.h"
#include "VXFramework/ControlBase/Skin/SkinDescriptor.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// One control of the skin (or the "Application" root of a top-level skin): its type, name, skin,
// layout, create parameters and the descriptors of its children.
class LControlDescriptor : public virtual LRefCountedObject
{
public:
    using Children = RCPtrArray<LControlDescriptor>;

    static RCPtr<LControlDescriptor> Create(const String& className, const String& name,
                                            LControlDescriptor* parent)
    {
        return RCPtr<LControlDescriptor>(new LControlDescriptor(className, name, parent));
    }

    // A new descriptor sharing everything with this one but the child list (a new list of the same
    // children) and, when newName is not empty, the name.
    RCPtr<LControlDescriptor> Clone(const String& newName) const;

    const String& GetClass() const { return m_class; }
    const String& GetName() const { return m_name; }
    // The enclosing descriptor while the skin is read; not owned, so only meaningful while the
    // factory holds the tree.
    LControlDescriptor* GetParent() const { return m_parent; }

    const Children& GetChildren() const { return m_children; }
    Children& GetChildren() { return m_children; }
    void AddChild(const RCPtr<LControlDescriptor>& child) { m_children.Add(child); }

    const RCPtr<LSkinDescriptor>& GetSkin() const { return m_skin; }
    void SetSkin(const RCPtr<LSkinDescriptor>& skin) { m_skin = skin; }

    const RCPtr<LLayoutDescriptor>& GetLayout() const { return m_layout; }
    // A layout marked unshareable is copied on the way in.
    void SetLayout(const RCPtr<LLayoutDescriptor>& layout) { m_layout = layout; }

    const RCPtr<LStringTable>& GetCreateParameters() const { return m_createParameters; }
    void SetCreateParameters(const RCPtr<LStringTable>& parameters) { m_createParameters = parameters; }

    // Cached by the factory on first creation; mutable because creation works on const descriptors.
    ControlCreateFunction GetCreateFunction() const { return m_createFunction; }
    void SetCreateFunction(ControlCreateFunction function) const { m_createFunction = function; }

protected:
    LControlDescriptor(const String& className, const String& name, LControlDescriptor* parent)
        : m_class(className), m_name(name), m_parent(parent)
    {
    }

private:
    String m_class;
    String m_name;
    LControlDescriptor* m_parent;
    Children m_children;
    RCPtr<LSkinDescriptor> m_skin;
    RCPtr<LLayoutDescriptor> m_layout;
    RCPtr<LStringTable> m_createParameters;
    mutable ControlCreateFunction m_createFunction = nullptr;
};

} // namespace VX
