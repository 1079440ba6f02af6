#pragma once

#include "VXFramework/Application/GlobalHotKeyManager.h" // input
#include "VXFramework/Application/InputUse.h"            // input
#include "VXFramework/Application/KeyParam.h"            // input
#include "VXFramework/Application/MouseButtonParam.h"    // input
#include "VXFramework/Application/MouseWheelParam.h"     // input
#include "VXFramework/ControlBase/Control/ConditionsParam.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/InputTypes.h"
#include "VXFramework/ControlBase/Skin/LayoutDescriptor.h"
#include "VXFramework/ControlBase/Control/MenuDescriptor.h"
#include "VXFramework/ControlBase/Control/Nids.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationDistributor.h"
#include "VXFramework/Notification/NotificationHandler.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Graphics/RectRegion.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace VX
{

class LControl;
class LControlDescriptor;
class LMenuDescriptor;
class LFont;
class LLook;
class LRenderer;
class LRootWindow;
class LStringTable;
class LVisualPart;
class LBitmap;

// The bits of a control's condition mask.
enum ControlCondition : int32_t
{
    ConditionHasFocus = 0x1,
    ConditionContainsFocus = 0x2,
    ConditionHover = 0x4,
    ConditionCapture = 0x8,
    ConditionLeftDragPending = 0x10,
    ConditionMiddleDragPending = 0x20,
    ConditionRightDragPending = 0x40,
    ConditionLeftDragging = 0x80,
    ConditionMiddleDragging = 0x100,
    ConditionRightDragging = 0x200,
    ConditionEnabled = 0x400,
    ConditionVisible = 0x800,
    ConditionHoverOrHighlighted = 0x1000,
};

// A descriptor's create parameters, read the one way every class reads them. A flag is true only
// when its text, lower-cased and trimmed of blanks, tabs and line ends, is "true"; an integer reads
// like _wtoi, a number like _wtof. A parameter that is absent (or a control without a table) gives
// the fallback.
class LCreateParams
{
public:
    explicit LCreateParams(const LControlDescriptor* descriptor);

    // The descriptor has a parameter table (possibly empty).
    bool HasTable() const { return m_table != nullptr; }
    bool Has(const char16_t* id) const;
    bool Flag(const char16_t* id, bool fallback = false) const;
    int32_t Integer(const char16_t* id, int32_t fallback = 0) const;
    double Number(const char16_t* id, double fallback = 0.0) const;
    String Text(const char16_t* id, const String& fallback = String()) const;

    // The flag rule on its own.
    static bool IsTrue(const String& text);

private:
    bool Find(const char16_t* id, String& text) const;

    const LStringTable* m_table = nullptr;
};

// The checked, enabled and label of a menu entry, as a menu asks its owner for them.
struct LMenuItemState
{
    bool enabled = false;
    bool checked = false;
    String label;

    bool operator==(const LMenuItemState& other) const
    {
        return enabled == other.enabled && checked == other.checked && label == other.label;
    }
};

// Lets the menus built for a control ask that control for their entries' states. Its link to the
// control is an internal reference of the control, dropped when the control lets go of its tree;
// after that the updater answers E_FAIL.
class LMenuItemUpdater : public virtual LRefCountedObject
{
public:
    static RCPtr<LMenuItemUpdater> Create(LControl* control);
    LControl* GetControl() const { return m_control.Get(); }
    // The control's UpdateMenuItemState; E_FAIL without control.
    VXRESULT UpdateMenuItemState(const LMenuDescriptor* menu, int32_t item, NID nid, LMenuItemState& state);
    void DetachControl() { m_control = nullptr; }

private:
    explicit LMenuItemUpdater(LControl* control);
    RCPtr<LControl> m_control;
};

// The visible elements of a window: one tree per root window. A control owns its layout (a private
// copy of its skin's), its looks and their weights, its text and font and its condition flags; it
// distributes notifications about itself and receives those it registered for (only once it is
// created). A child's counted link to its parent is an internal reference of the parent, so a tree
// frees itself when the last outside reference to its top goes.
//
// User-interface thread only.
class LControl : public virtual LNotificationClient,
                 public virtual LNotificationDistributor,
                 public virtual LTaggableObject
{
public:
    using String = VX::String;

    // The children in insertion order, with paint and tab orders sorted lazily on first use after
    // a change. Names are unique within one list, so lookups by name go through an index.
    //
    // An insertion allocates everything it needs before it links anything, so one that fails for
    // lack of memory leaves the list, the child and the counts as they were; removals allocate
    // nothing.
    class ChildControlList
    {
    public:
        enum Order : int32_t
        {
            Insertion = 0,
            Paint = 1,
            Tab = 2,
        };

        explicit ChildControlList(LControl* owner) : m_owner(owner) {}
        // A list still holding children here belongs to a control whose construction failed.
        ~ChildControlList();

        // An index past the end or an unknown order raises a Runtime Error.
        const RCPtr<LControl>& GetAt(int32_t index, int32_t order) const;
        int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
        // E_INVALIDARG for null, E_FAIL for a name already present; 0.
        VXRESULT Add(const RCPtr<LControl>& child);
        // The child's former index, -1 when it is not in the list.
        int32_t Remove(LControl* child);
        void RemoveAll();
        // RemoveAll for a tree that is being let go: what the owner does on hearing of a removal
        // may fail without stopping the rest.
        void ReleaseAll() noexcept;
        // 1 unchanged, E_FAIL when another child has the name, E_INVALIDARG for a stranger; 0.
        VXRESULT RenameChild(LControl* child, const String& name);
        // The child of the name, null when none.
        LControl* Find(const String& name) const;
        int32_t IndexOf(const LControl* child) const;
        void Touch()
        {
            if (m_index)
                ++m_index->modificationCount;
        }

    private:
        friend class LControl;

        // The orders and the names, made with the first child: most controls have none.
        struct Index
        {
            std::vector<uint32_t> tabOrder;
            std::vector<uint32_t> paintOrder;
            int32_t modificationCount = 1;
            int32_t sortedAt = 0;
            std::map<String, LControl*> byName;
        };
        // What linking one child needs, allocated beforehand: its name's entry (moved into the
        // index), the list's reference to it and its reference to the owner.
        struct Reservation
        {
            std::map<String, LControl*> name;
            RCPtr<LControl> child;
            RCPtr<LControl> owner;
        };
        // E_INVALIDARG for null, E_FAIL for a name already present; may raise for lack of memory
        // with nothing changed. The reference to the child is taken last, so a control under
        // construction is never released by a failed reservation.
        VXRESULT Reserve(LControl* child, Reservation& reservation);
        // Links the reserved child; false (nothing linked) when its name or its room was taken meanwhile.
        bool Link(Reservation& reservation) noexcept;
        void Sort() const;
        // Takes the child out of the list and the counts; it keeps the child alive.
        void Unlink(LControl* child, int32_t index, RCPtr<LControl>& keep) noexcept;
        void Detach(LControl* child, int32_t index);
        // Takes out a child whose construction failed, while it is being destroyed: its count is
        // not touched, and the owner hears of the removal.
        void Abandon(LControl* child) noexcept;

        std::vector<RCPtr<LControl>> m_items;
        LControl* m_owner;
        std::unique_ptr<Index> m_index;
    };

    // The inheritance of the control's font.
    struct FontAttributes
    {
        bool inheritsFromParent = false;
        bool nameInherited = false;
        bool sizeInherited = false;
        bool styleInherited = false;
        bool sizeIsRelative = false;
        float relativeFactor = 1.0f;
    };

    LControl(const RCPtr<LControl>& parent, const String& name);
    ~LControl() override;

    // The number of controls alive in the process, for leak checks.
    static int32_t GetLiveCount();

    // --- Object, tree and lookups
    const String& GetName() const { return m_name; }
    const RCPtr<LControl>& GetParent() const { return m_parent; }
    const RCPtr<LLayoutDescriptor>& GetLayout() const { return m_layout; }
    const RCPtr<LControlDescriptor>& GetDescriptor() const { return m_descriptor; }
    const RectT<double>& GetRect() const { return m_rect; }
    const PointT<double>& GetScrollOffset() const;
    void SetScrollOffsetValue(const PointT<double>& offset) { Extras().scrollOffset = offset; }
    const ChildControlList& GetChildren() const { return m_children; }
    ChildControlList& GetChildren() { return m_children; }
    int32_t GetUnclippedDescendantCount() const { return m_unclippedDescendantCount; }
    const RCPtr<LConditionsParam>& GetConditions() const { return m_conditions; }
    bool IsCreated() const { return m_created; }
    void SetCreated() { m_created = true; }
    bool HasFocus() const { return m_hasFocus; }
    bool ContainsFocus() const { return m_containsFocus; }
    bool IsHovered() const { return m_hover; }
    bool HasCapture() const { return m_capture; }
    void SetHitTestDisabled(bool disabled) { m_hitTestDisabled = disabled; }
    bool IsHitTestDisabled() const { return m_hitTestDisabled; }
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    double GetValue() const { return m_value; }
    const String& GetText() const { return m_text; }
    // The looks draw the text moved by the scroll offset (a text entry's text scrolls).
    void SetTextScrolls(bool scrolls) { m_textScrolls = scrolls; }
    int32_t GetIdleRequestCount() const { return m_idleRequestCount; }

    // The last child of the name, null when none.
    RCPtr<LControl> FindChild(const String& name) const;
    RCPtr<LControl> FindFocusedChild() const;
    RCPtr<LControl> GetFirstFocusableChild();
    // All descendants in pre-order; the count.
    int32_t CollectDescendants(std::vector<RCPtr<LControl>>& out) const;
    // The root window of the top-level ancestor (null when none).
    RCPtr<LRootWindow> GetRootWindow() const;
    LControl* GetTopLevelControl();
    // Own flag and a size above 0; recursive 1: the same for every ancestor.
    bool IsVisible(int32_t recursive) const;
    virtual RCPtr<LStringTable> GetStringTable() const { return m_stringTable; }
    String GetString(const String& id) const;
    // 1 unchanged, E_FAIL when a sibling has the name (later siblings' references follow it).
    VXRESULT SetName(const String& name);
    virtual bool IsEditTarget() { return false; }
    virtual RCPtr<LControl> GetEditTarget();
    // Edit commands (EditOperation). A control that answers true to IsEditTarget overrides both;
    // PerformEdit of a class that does not raises a Logic Error.
    virtual bool CanPerformEdit(int32_t) { return false; }
    virtual VXRESULT PerformEdit(int32_t operation);
    // The updater the control's menus ask for item states, made on first use.
    const RCPtr<LMenuItemUpdater>& GetMenuItemUpdater();
    // The state of a menu entry this control owns: S_FALSE when not handled (the state is left as
    // it is).
    virtual VXRESULT UpdateMenuItemState(const LMenuDescriptor*, int32_t, NID, LMenuItemState&)
    {
        return S_FALSE;
    }
    // ----- context menus (ControlContextMenu.cpp) -----
    // The menu a right click opens; null when none (no reference added).
    virtual LMenuDescriptor* GetContextMenu() const
    {
        return m_extras ? m_extras->contextMenu.Get() : nullptr;
    }
    // Called with the popup made for the context menu before it shows.
    virtual void OnContextMenuCreated(const RCPtr<LControl>&) {}
    // Keeps the menu; its entries whose ids are bound as window or application shortcuts are
    // handed on to the shortcut's owner when chosen. 0.
    VXRESULT SetContextMenu(const RCPtr<LMenuDescriptor>& menu);
    // Opens the menu in a popup made from the skin's "contextMenu" descriptor, at the pointer. 0;
    // nothing shows when the skin has no such descriptor.
    VXRESULT ShowContextMenu(const RCPtr<LMenuDescriptor>& menu);
    // The menus of the string table's "CONTEXT_MENU" ids, in the order of their names.
    void BuildContextMenus(std::vector<RCPtr<LMenuDescriptor>>& out) const;
    // Adds (or removes) the forwarding of the menu's shortcut-bound entries, submenus included.
    void RegisterMenuItemHandlers(const LMenuDescriptor* menu, bool add);
    // Posts the chosen entry's id, without data, to the owner of the shortcut table that binds it
    // (the window's, else the application's). Handled::Yes.
    Handled ForwardMenuCommand(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification);
    // ----- end context menus -----
    virtual VXRESULT SetValueRange(double minimum, double maximum, int32_t scale);
    // Stores the flag, repaints, re-sorts the parent's paint order and counts the unclipped
    // descendants up the tree; the new flag.
    virtual bool SetClipToParent(bool clip);
    // Appends a look (null keeps an empty place); the look's index.
    virtual int32_t AddLook(const RCPtr<LLook>& look);
    virtual VXRESULT Close();
    // ----- core controls: the close box of a secondary window -----
    // The top-level control's answer to its window's close box: true when it handled the close
    // itself (a dialog closes with result 2); false lets the window end with result 0.
    virtual bool HandleWindowCloseBox() { return false; }
    // ----- end core controls -----
    virtual void ProcessRootWindowAquired();
    virtual String GetToolTipText() const { return m_extras ? m_extras->toolTipText : String(); }
    // ----- tool tips (ControlToolTip.cpp) -----
    // Shows a new tip from the skin's "toolTip" descriptor at the pointer (when there is a text),
    // or sends this control's tips away.
    virtual VXRESULT ShowToolTip(bool show);
    // Without a text of its own the control shows its parent's tip (USE_PARENT_TOOLTIP).
    bool UsesParentToolTip() const { return m_useParentToolTip; }
    void SetUseParentToolTip(bool on) { m_useParentToolTip = on; }
    // ----- end tool tips -----
    virtual VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                         const ConstRCPtr<LNotification>& notification) override;
    virtual VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                            NID nid) override;
    VXRESULT ReleaseInternalReferences() override;

    // --- Value
    // NaN is taken as 0: a value that never equals itself would be announced forever.
    virtual VXRESULT SetValue(double value);
    virtual void OnValueChange() {}
    double GetValueScaled() const { return GetValueScaled(m_value); }
    // A value of 0 to 1 in the range's units (linear, or logarithmic for scale 1), and back; the
    // way back limits the number to the range first and gives 0 for an empty range.
    double GetValueScaled(double normalized) const;
    double NormalizeValue(double scaled) const;
    double GetValueRangeMin() const { return m_extras ? m_extras->rangeMin : 0.0; }
    double GetValueRangeMax() const { return m_extras ? m_extras->rangeMax : 0.0; }
    int32_t GetValueRangeScale() const { return m_extras ? m_extras->rangeScale : 0; }

    // --- Creation (from a descriptor)
    virtual VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor);
    virtual VXRESULT CreateChildControls(const RCPtr<LControlDescriptor>& descriptor);
    virtual VXRESULT Initialize();
    virtual VXRESULT ApplyCreateParams();
    virtual VXRESULT AttachChildControl(const RCPtr<LControl>& child,
                                        const RCPtr<LControlDescriptor>& descriptor);
    virtual VXRESULT PostInitialize() { return S_OK; }
    virtual int32_t AdjustRootWindowRect(RectT<double>&) { return 0; }
    virtual void OnChildRemoved(LControl*, int32_t) {}
    // 1 unchanged, 0 done; E_INVALIDARG for the control itself or one of its descendants.
    VXRESULT SetParent(const RCPtr<LControl>& parent);
    // E_FAIL for a control with a parent.
    VXRESULT AttachToRootWindow(const RCPtr<LRootWindow>& window);
    VXRESULT ScheduleChildRemoval(const RCPtr<LControl>& child);
    VXRESULT ProcessPendingRemovals();
    // The creation steps after construction (ApplyDescriptor, CreateChildControls, Initialize,
    // PostInitialize, created); a step that raises takes the control out of its parent again.
    static void RunCreationSteps(const RCPtr<LControl>& control, const LControlDescriptor& descriptor);
    // Gives a control made without descriptor a layout of its own (tests and code-built controls).
    void SetLayout(const RCPtr<LLayoutDescriptor>& layout);

    // --- The kit a control class is written with (described in Controls/RegisterControls.h)
    // The create parameters of the control's descriptor.
    LCreateParams GetCreateParams() const { return LCreateParams(m_descriptor.Get()); }
    // The child of the name as a T; null when there is none or it is of another class.
    template <class T> RCPtr<T> FindPart(const String& name) const
    {
        return RCPtr<T>(dynamic_cast<T*>(FindChild(name).Get()));
    }
    // A child the class cannot work without. A missing child, or one of another class, raises a
    // Runtime Error naming the child and the method; the creation steps then take the control out
    // of its parent, so no half-made control stays in the tree.
    template <class T> RCPtr<T> RequirePart(const String& name, std::string_view method) const
    {
        RCPtr<LControl> child = FindChild(name);
        RCPtr<T> part(dynamic_cast<T*>(child.Get()));
        if (!part)
            RaiseMissingPart(name, child.Get() != nullptr, method);
        return part;
    }

    // --- Idle requests (the root window's "NID_IDLE")
    VXRESULT AddIdleRequest();
    // Gives back one request taken by AddIdleRequest (never the timed one below).
    VXRESULT RemoveIdleRequest();
    void RemoveAllIdleRequests();
    // A timed idle request: the control takes idle passes like any other, but the loop need not
    // wake for it before time (application clock, seconds; +infinity: only when something else
    // wakes the loop, a post or an event). A second call moves the time; it stays one request.
    VXRESULT SetIdleWakeTime(double time);
    void ClearIdleWakeTime();
    // When this control next needs an idle pass: -infinity while it holds an untimed request (every
    // tick), its wake time while it holds only the timed one, +infinity without requests.
    double GetNextIdleTime() const;
    virtual void OnIdle() {}

    // --- Drawing and hit testing
    virtual VXRESULT Draw(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                          std::vector<RCPtr<LControl>>& unclipped, bool pass);
    virtual VXRESULT DrawContent(const RCPtr<LRenderer>&) { return S_OK; }
    virtual VXRESULT DrawOverlay(const RCPtr<LRenderer>&) { return S_OK; }
    virtual RCPtr<LControl> HitTest(const PointT<int32_t>& point, bool acceptClipped, PointT<int32_t>& local,
                                    int32_t& bestZ);
    virtual void GetClientRect(RectT<double>& out) const;
    void GetLookClientRect(RectT<double>& out, int32_t lookIndex) const;
    virtual uint32_t GetColorAtPoint(const PointT<int32_t>& point, int32_t lookIndex) const;
    void GetRootOrigin(PointT<double>& out) const;
    void GetChildrenBounds(RectT<int32_t>& out) const;
    int32_t CollectUnclipped(std::vector<RCPtr<LControl>>& out, bool skipHidden, bool includeSelf);
    int32_t GetEffectiveZOrder() const;

    // --- Conditions
    void UpdateConditions();
    int32_t ComputeConditions() const;
    virtual void OnConditionChange(const RCPtr<LConditionsParam>&) {}
    void SetHighlighted(bool highlighted);
    // Test and input hooks for the flags the input road sets.
    void SetHover(bool hover);

    // --- Focus, enabled, visible
    bool IsEnabled(bool withAncestors) const;
    bool IsNotFocusable(bool withAncestors) const;
    virtual bool HasFocusableDescendant();
    // Whether the control can hold the focus itself when nothing inside it can; a pure container
    // that takes no key and shows no focus answers false, so that Tab never stops on it.
    virtual bool TakesFocusItself() { return true; }
    bool CanTakeFocus();
    // CanTakeFocus() or HasFocusableDescendant(), with one walk of the subtree.
    bool TakesOrPassesFocus();
    virtual VXRESULT SetFocus(bool forward);
    virtual int32_t KillFocus();
    virtual bool CanLoseFocus() { return true; }
    int32_t SetFocusedChild(LControl* child);
    virtual VXRESULT RequestFocus(LControl* requester);
    virtual void SetNotFocusable(bool notFocusable);
    virtual void SetEnabled(bool enabled);
    virtual bool SetVisible(bool visible);
    virtual RCPtr<LControl> GetNextTabStop(LControl* current, bool backward);
    RCPtr<LControl> GetLastTabStopChild();
    bool IsTabStop() const;
    void SetIndependentFocus(bool independent) { m_independentFocus = independent; }
    bool IsNotFocusableFlag() const { return m_notFocusable; }
    // Ends a capture this control holds; S_FALSE when it held none.
    virtual VXRESULT EndCapture();
    // Marks the control as holding the capture (the input road's press does this) and announces it.
    VXRESULT BeginCaptureFlag();

    // --- Layout
    virtual VXRESULT UpdateLayout();
    // E_INVALIDARG without layout.
    VXRESULT ComputeLayout(const LLayoutDescriptor* layout, const RectT<double>& frame,
                           const PointT<double>& client, const PointT<double>& scroll, bool topLevel,
                           const PointT<double>& namedPoint, RectT<double>& out) const;
    int32_t ApplyMinimumSize(PointT<double>& position, PointT<double>& size);
    int32_t ApplyMaximumSize(PointT<double>& position, PointT<double>& size);
    // The size the minimum rules force, computed without moving the control.
    virtual void GetMinimumSize(PointT<double>& out);
    virtual void GetMaximumSize(PointT<double>& out);
    virtual VXRESULT HandleWindowResize(const PointT<int32_t>& size);

    // --- Placement and invalidation
    // 0 changed, 1 the same rect.
    VXRESULT SetRect(const PointT<double>& position, const PointT<double>& size);
    // A window's top control fills the client area, whatever its descriptor says.
    void FillClientArea();
    bool SetLayoutSpecs(const PositionSpec& xPosition, const SizeSpec& xSize, const PositionSpec& yPosition,
                        const SizeSpec& ySize);
    bool SetAxisSpecs(int32_t axis, const PositionSpec& position, const SizeSpec& size);
    bool SetAxisSizeLimits(int32_t axis, const LimitSpec& minimum, const LimitSpec& maximum);
    virtual void BeginLayoutUpdate();
    virtual void EndLayoutUpdate();
    virtual bool UpdateContentExtent(LControl* child);
    virtual VXRESULT OnChildLayoutChange(LControl* child);
    virtual VXRESULT InvalidateRect(const RectT<double>& rect, bool clip);
    virtual VXRESULT InvalidateChildRect(const RectT<double>& windowRect, bool clip,
                                         const RectT<double>& ownRect);
    void InvalidateOutsideParent();
    void GetPositionInParent(PointT<double>& out) const;
    void GetWindowPosition(PointT<double>& out) const;
    VXRESULT GetWindowOffset(PointT<double>& out) const;
    // A point in the other control's coordinates into this control's.
    void GetRelativePosition(const LControl* other, PointT<double>& point) const;
    void GetVisibleArea(RectT<double>& out) const;
    virtual void GetViewportRect(RectT<double>& out) const;
    virtual bool ContainsPoint(const PointT<int32_t>& point) const;
    virtual bool IsTransparentAt(const PointT<int32_t>& point) const;

    // --- Looks, text and fonts
    // Index -1 (or any index outside): the current look.
    const RCPtr<LLook>& GetLook(int32_t index) const;
    int32_t GetLookCount() const { return static_cast<int32_t>(m_looks.size()); }
    float GetLookWeight(int32_t index) const;
    int32_t GetFirstVisibleLook() const;
    VXRESULT SetLookWeight(int32_t index, float weight, bool exclusive);
    virtual VXRESULT SetLook(int32_t index, int32_t extra = 0);
    VXRESULT SetLookRegion(int32_t index, const RectRegion& region);
    VXRESULT SetLookRegionComplement(int32_t to, int32_t from);
    void ClearLookRegions();
    // Nothing when the look does not exist.
    void ClearLookRegion(int32_t index);
    VXRESULT SetLookImage(const RCPtr<LBitmap>& bitmap, int32_t resizeType, int32_t index,
                          bool replacesClient);
    VXRESULT SetLookTextForegroundPart(const RCPtr<LVisualPart>& part, int32_t index);
    // True when the text changed.
    bool SetTextAndLayout(const String& text, bool relayout);
    // 0 changed, 1 the same.
    virtual VXRESULT SetText(const String& text);
    bool IsTextTruncated() const;
    const RCPtr<LFont>& GetFont() const { return m_font; }
    // 0 changed, 1 equal, E_INVALIDARG for none.
    VXRESULT SetFont(const RCPtr<LFont>& font);
    VXRESULT ApplyFontAttributes(const String& name, float size, int32_t style, bool relative);
    virtual void UpdateFont();
    virtual void OnFontChange() {}
    const FontAttributes& GetFontAttributes() const { return m_fontAttributes; }
    void SetFontInheritance(bool inheritsFromParent, bool sizeIsRelative);

    // ===== Input: pointer, keys, drag, drop (Input/) =====
    // Pointer entry points of the root window. Press and release: S_OK taken, S_FALSE ignored,
    // E_INVALIDARG for a null parameter or a button other than 1, 2 or 4.
    virtual VXRESULT HandleMouseEnter();
    virtual VXRESULT HandleMouseLeave();
    virtual VXRESULT HandleMouseMove(const RCPtr<LPointWithModifiersParam>& param);
    virtual VXRESULT HandleMouseDown(const RCPtr<LMouseButtonParam>& param);
    virtual VXRESULT HandleMouseUp(const RCPtr<LMouseButtonParam>& param);
    // The answer of the last control asked (NotUsed: nobody used the turn), BadParameter for a
    // null parameter.
    virtual InputUse HandleMouseWheel(const RCPtr<LMouseWheelParam>& param);
    virtual InputUse HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param);
    // Makes this control the capture control (button 0: without a press); S_FALSE refused.
    virtual VXRESULT BeginCapture(int32_t button, int32_t x, int32_t y);
    // The window's cursor while the pointer is over the control (0: the application's default).
    // Applied at once while the pointer is over it.
    void SetCursor(intptr_t cursor);
    intptr_t GetCursor() const { return m_extras ? m_extras->cursor : 0; }
    // Pointer hooks, empty here; the wheel hooks answer NotUsed when they did not use the turn.
    virtual void OnLeftButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnLeftButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMouseMove(const RCPtr<LPointWithModifiersParam>&) {}
    virtual InputUse OnMouseWheel(const RCPtr<LMouseWheelParam>&) { return InputUse::NotUsed; }
    virtual InputUse OnMouseHWheel(const RCPtr<LMouseWheelParam>&) { return InputUse::NotUsed; }
    // The click of a button: the button's own click operation, which tells "NID_LEFT_CLICK",
    // "NID_MIDDLE_CLICK" or "NID_RIGHT_CLICK".
    virtual VXRESULT OnMouseClick(const RCPtr<LMouseButtonParam>& param);
    virtual VXRESULT OnLeftClick(const RCPtr<LMouseButtonParam>& param);
    virtual VXRESULT OnMiddleClick(const RCPtr<LMouseButtonParam>& param);
    virtual VXRESULT OnRightClick(const RCPtr<LMouseButtonParam>& param);
    virtual void ProcessLeftClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void ProcessMiddleClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void ProcessRightClick(const RCPtr<LMouseButtonParam>&) {}
    // E_INVALIDARG for a negative distance.
    VXRESULT SetDragThreshold(int32_t pixels);
    int32_t GetDragThreshold() const { return MotionView().dragThreshold; }
    bool IsDragPending(int32_t buttonIndex) const { return MotionView().dragPending[buttonIndex]; }
    bool IsDragging(int32_t buttonIndex) const { return MotionView().dragging[buttonIndex]; }

    // Keys: the focus control's routing of a key (its own bindings, itself, its parent's
    // siblings, the window's and the application's shortcuts, Tab navigation).
    virtual void HandleKey(const RCPtr<LKeyParam>& param);
    // The control's own use of a key; NotUsed here.
    virtual InputUse ProcessKey(const RCPtr<LKeyParam>&) { return InputUse::NotUsed; }
    // Used when a child (a sibling of the sender) used the key, NotUsed otherwise.
    virtual InputUse ProcessSiblingKey(const RCPtr<LKeyParam>& param);
    // A key a child did not use: its siblings, then the window's and the application's shortcuts.
    virtual InputUse ProcessShortcutKey(const RCPtr<LKeyParam>& param);
    // Tab among the children; Ctrl+Tab leaves the container.
    virtual InputUse ProcessNavigationKey(const RCPtr<LKeyParam>& param);
    // The order in which ProcessSiblingKey asks the receivers (it asks from the last entry).
    virtual int32_t SortSiblingKeyReceivers(const RCPtr<LKeyParam>& param,
                                            const std::vector<RCPtr<LNotificationClient>>& receivers,
                                            std::vector<uint32_t>& order);
    // The child's index in an order of the child list, searched from the end; -1 for a stranger.
    int32_t IndexOfChild(const LControl* child, int32_t order) const;
    // Loads the control's own key bindings (its string table's "LHK" entries); with bindings and
    // a parent it hears the keys its siblings pass on. The bindings, null when none.
    VXRESULT LoadKeyBindings();
    const RCPtr<LGlobalHotKeyManager>& GetKeyBindings() const;

    // Drag of a left press: the mode (0 none, 1 drag and drop, 2 move, 3 move with scrolling,
    // 4 size, 5 size with scrolling, 6 scroll the content) and its axes or edges.
    virtual VXRESULT SetDragMode(int32_t mode, int32_t axes);
    int32_t GetDragMode() const { return MotionView().dragMode; }
    int32_t GetDragAxes() const { return MotionView().dragAxes; }
    virtual void BeginDrag();
    virtual void ProcessDrag(const RCPtr<LPointWithModifiersParam>& param);
    virtual void ApplyDragDelta(const RCPtr<LPointWithModifiersParam>&) {}
    virtual void EndDrag();
    // Measures the drag from where it is now.
    virtual void RebaseDrag();
    // May narrow the area the grabbed point stays in (parent content coordinates).
    virtual void ConstrainDragRect(RectT<double>&) {}
    const PointT<double>& GetPressPoint() const { return MotionView().pressPoint; }
    const PointT<double>& GetDragDelta() const { return MotionView().dragDelta; }
    // The content's speed during a drag that scrolls it (pixels per second, per axis).
    const PointT<double>& GetDragSpeed() const { return MotionView().dragSpeed; }
    // Scrolls the content to the offset (whole pixels); tells "NID_SCROLL_OFFSET_CHANGE" when it moved.
    virtual const PointT<double>& SetScrollOffset(const PointT<double>& offset);
    virtual void OnScrollOffsetChange(const PointT<double>&, const PointT<double>&) {}
    // The parent scrolled: a docked control keeps its place in the parent's visible area.
    virtual void OnParentScroll(const PointT<double>& oldOffset, const PointT<double>& newOffset);
    // The largest scroll offsets as (0, 0, largest x, largest y); unbounded here.
    virtual void GetScrollRange(RectT<double>& out, LControl* control);

    // Drag and drop (mode 1): the drop target's side. A target accepts the dragged control, may be
    // scrolled while the pointer stays near its edges (bits 0x4 right, 0x8 left, 0x10 up,
    // 0x20 down) and hears the dragged control come, move (window coordinates), leave and drop.
    virtual bool CanAcceptDrop(LControl*) { return false; }
    virtual int32_t GetDragScrollDirections(LControl*) { return 0; }
    virtual void OnDragEnter(LControl*) {}
    virtual void OnDragOver(LControl*, double, double) {}
    virtual void OnDragLeave(LControl*) {}
    virtual VXRESULT OnDrop(LControl*) { return E_FAIL; }
    // From this control towards the root, the first control that accepts the dragged one; controls
    // outside their parents pass the search on to what lies beneath them at the window point.
    // Null when none accepts. Never the dragged control or one inside it.
    virtual RCPtr<LControl> FindDropTarget(LControl* dragged, const PointT<double>& windowPoint);
    const RCPtr<LControl>& GetDropTarget() const { return MotionView().dropTarget; }

    // Scroll animations (Input/ControlAnimation.cpp), advanced by the window's idle passes: speed in
    // pixels per second, the offset kept within [min, max]; root: the dragged control that follows
    // the pointer over the scrolled content (null for a fling). 0.
    VXRESULT StartScrollAnimation(int32_t axis, double speed, double maximum, double minimum,
                                  const RCPtr<LControl>& root);
    // S_FALSE when the axis was not animating.
    VXRESULT StopScrollAnimation(int32_t axis);
    bool IsScrollAnimating(int32_t axis) const { return MotionView().scroll[axis & 1].animating; }
    bool IsKineticScrolling(int32_t axis) const { return MotionView().scroll[axis & 1].kinetic; }
    double GetScrollSpeed(int32_t axis) const { return MotionView().scroll[axis & 1].speed; }
    // ===== end of input =====

protected:
    // A key no control took: the shortcut table of the tree's window, then the application's
    // (without a window, the application's alone). Used when one of them took it.
    InputUse ProcessHotKeys(const KeyCode& key);

    // The handler level of class T (owner: this control). Made anew on each call, so a second
    // Initialize replaces the level and drops its entries; a level keeps its place in the walk.
    // ReceiveNotification offers a notification to the levels most derived first, then to the
    // control level, and stops at an answer but Handled::No; UnregisterNotification clears a pair
    // from all of them. Both pin the control while they run. Call it in T::Initialize after the
    // base's Initialize, and register the level's entries on it there.
    template <class T> LNotificationHandler<T>& CreateLevel(T* owner)
    {
        RCPtr<LNotificationHandler<T>> created = LNotificationHandler<T>::Create(owner);
        HandlerLevel level{LevelKey<T>(), created.Get(), RCPtr<LRefCountedObject>(created.Get()),
                           &OfferThroughLevel<T>, &RemoveThroughLevel<T>};
        for (HandlerLevel& existing : m_levels)
            if (existing.key == level.key)
            {
                existing = level;
                return *created;
            }
        m_levels.push_back(level);
        return *created;
    }
    // The level of class T, null before T's Initialize made it.
    template <class T> RCPtr<LNotificationHandler<T>> GetLevel() const
    {
        for (const HandlerLevel& level : m_levels)
            if (level.key == LevelKey<T>())
                return RCPtr<LNotificationHandler<T>>(static_cast<LNotificationHandler<T>*>(level.handler));
        return RCPtr<LNotificationHandler<T>>();
    }
    // A registration the class cannot do without: a failure raises the failed-result exception
    // naming the method.
    static void Require(VXRESULT registration, std::string_view method);

    // Sends a notification of the id with the data through this control's own distributor.
    void Notify(const char16_t* nid, const RCPtr<LRefCountedObject>& data);
    void AdjustUnclippedCount(int32_t delta);
    RCPtr<LNotificationHandler<LControl>> m_handler;

private:
    friend class ChildControlList;
    friend class LRootWindow;

    // Takes the capture without announcing it: a press announces the capture together with its
    // pending drag, once.
    VXRESULT TakeCapture();
    // A creation step failed: the control leaves its parent's list and lets go of its own links,
    // whatever fails on the way.
    void LeaveTreeAfterFailure() noexcept;

    struct HandlerLevel
    {
        const void* key;
        void* handler;
        RCPtr<LRefCountedObject> hold;
        Handled (*offer)(void* handler, const ConstRCPtr<LNotificationDistributor>& sender,
                         const ConstRCPtr<LNotification>& notification);
        void (*remove)(void* handler, const LNotificationDistributor* sender, NID nid);
    };
    template <class T> static const void* LevelKey()
    {
        static const char key = 0;
        return &key;
    }
    template <class T>
    static Handled OfferThroughLevel(void* handler, const ConstRCPtr<LNotificationDistributor>& sender,
                                     const ConstRCPtr<LNotification>& notification)
    {
        return static_cast<LNotificationHandler<T>*>(handler)->HandleNotification(sender, notification);
    }
    template <class T>
    static void RemoveThroughLevel(void* handler, const LNotificationDistributor* sender, NID nid)
    {
        static_cast<LNotificationHandler<T>*>(handler)->RemoveHandler(sender, nid);
    }
    [[noreturn]] static void RaiseMissingPart(const String& name, bool present, std::string_view method);
    // The levels of the derived classes, base first.
    std::vector<HandlerLevel> m_levels;

    void DrawChildren(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                      std::vector<RCPtr<LControl>>& unclipped, const RectT<double>& client);
    void LayoutFollowingSiblings();
    // A maximum named after a child or "Children": the edge the far side may not pass.
    int32_t ApplyNamedMaximum(int32_t axis, const LimitSpec& maximum, PointT<double>& position,
                              PointT<double>& size);
    void GetReference(int32_t axis, int32_t mode, const String& name, const RectT<double>& frame,
                      const PointT<double>& client, const PointT<double>& scroll, bool topLevel,
                      const PointT<double>& namedPoint, double& origin, double& size) const;
    bool HoldsFocus() const { return m_hasFocus || m_containsFocus; }
    Handled OnIdleNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification);
    void RepaintWhole();

    String m_name;
    RCPtr<LControlDescriptor> m_descriptor;
    RCPtr<LLayoutDescriptor> m_layout;
    RectT<double> m_rect;
    RCPtr<LConditionsParam> m_conditions;
    double m_value = 0.0;
    std::vector<RCPtr<LLook>> m_looks;
    std::vector<float> m_lookWeights;
    RCPtr<LControl> m_parent;
    RCPtr<LRootWindow> m_rootWindow;
    RCPtr<LStringTable> m_stringTable;
    FontAttributes m_fontAttributes;
    RCPtr<LFont> m_font;
    String m_text;
    ChildControlList m_children;
    // State only some controls use, made on first use.
    struct Occasional
    {
        String toolTipText;
        intptr_t cursor = 0;
        intptr_t savedCursor = 0;
        std::vector<RCPtr<LControl>> pendingRemovals;
        PointT<double> scrollOffset;
        double rangeMin = 0.0;
        double rangeMax = 0.0;
        int32_t rangeScale = 0;
        RCPtr<LGlobalHotKeyManager> hotKeys;
        RCPtr<LMenuItemUpdater> menuItemUpdater;
        RCPtr<LMenuDescriptor> contextMenu;
    };
    Occasional& Extras();
    std::unique_ptr<Occasional> m_extras;
    int32_t m_unclippedDescendantCount = 0;
    int32_t m_idleRequestCount = 0;
    // The wake time of the timed idle request, counted in m_idleRequestCount while m_idleTimed.
    double m_idleWakeTime = 0.0;
    float m_alpha = 1.0f;
    bool m_hasFocus = false;
    bool m_containsFocus = false;
    bool m_hover = false;
    bool m_capture = false;
    bool m_highlighted = false;
    bool m_hitTestDisabled = false;
    bool m_wantsTab = false;
    bool m_notFocusable = true;
    bool m_independentFocus = false;
    bool m_textScrolls = false;
    bool m_useParentToolTip = false;
    bool m_created = false;
    bool m_layoutRunning = false;
    // Set while this control lays out the siblings after a changed child, so that a sibling's own
    // change does not start a second, nested walk (the walk stays flat however many siblings follow).
    bool m_siblingWalkRunning = false;
    bool m_idleRegistered = false;
    bool m_idleTimed = false;
    bool m_scrollingNow = false;
    bool m_layoutUpdateActive = false;

    // ===== Input state (Input/) =====
    Handled OnSiblingKey(const ConstRCPtr<LNotificationDistributor>& sender,
                         const ConstRCPtr<LNotification>& notification);
    void PassNavigationUp(const RCPtr<LKeyParam>& param);
    void StartDragging(int32_t buttonIndex);
    void ScrollContent(const RCPtr<LPointWithModifiersParam>& param);
    // An automatic scroll wanted by one drag step, per axis: direction -1, 0 (none) or 1, depth.
    struct AutoScrollRequest
    {
        int32_t direction[2] = {0, 0};
        double depth[2] = {0, 0};
    };
    // Mode 3 and 5: the parent scrolls while the grabbed point is near the edge of its visible
    // area, within the delta limits of the step.
    void RequestParentScroll(AutoScrollRequest& request, const RectT<double>& visible,
                             const RectT<double>& area, const double (&lower)[2], const double (&upper)[2],
                             const double (&delta)[2]);
    // The drop target under the pointer (in this window, or in another window of the program
    // when the pointer left this one), its calls and its automatic scrolling.
    void TrackDropTarget(const PointT<double>& windowPoint, AutoScrollRequest& request);
    void ApplyAutoScroll(LControl* subject, const AutoScrollRequest& request);
    // The idle pass's animation step of both axes.
    void StepScrollAnimations();
    void StopKineticScrolling(bool& wasRunning);
    void StartKineticScrolling();
    void BeginDropDrag();
    void EndDropDrag();
    void SetWindowCursor(const char16_t* name);
    // Pointer, drag, drop and scroll-animation state: most controls are never pressed or dragged,
    // so it is made on the first use and the control carries one pointer until then.
    struct MotionState
    {
        bool dragPending[3] = {false, false, false};
        bool dragging[3] = {false, false, false};
        PointT<double> pressPoint;
        int32_t dragMode = DragNone;
        int32_t dragThreshold = 1;
        int32_t dragAxes = 0;
        uint32_t moveTime = 0;
        uint32_t previousMoveTime = 0;
        RCPtr<LMouseButtonParam> lastLeftPress;
        PointT<double> dragDelta;
        PointT<double> dragStartSize;
        PointT<double> dragStartParentScroll;
        double dragStartSpecs[4] = {0, 0, 0, 0};
        bool inProcessDrag = false;
        bool dragStarted = false;
        PointT<double> dragSpeed;
        // Drag and drop: the target under the pointer; whether the control was unclipped and each
        // axis docked before the drag; whether a step has set the cursor yet; whether a drop drag
        // runs.
        RCPtr<LControl> dropTarget;
        bool dragSaved[3] = {false, false, false};
        bool dropTracked = false;
        bool dropDragActive = false;
        // One scroll animation per axis (0 X, 1 Y).
        struct ScrollAnimation
        {
            bool animating = false;
            bool kinetic = false;
            double stepTime = 0.0;
            double speed = 0.0;
            double minimum = 0.0;
            double maximum = 0.0;
            // The part of a pixel not yet moved, so that slow speeds still move at a fast tick.
            double remainder = 0.0;
            RCPtr<LControl> root;
        };
        ScrollAnimation scroll[2];
        uint32_t releaseTime = 0;
        double kineticFactor = 1000.0;
    };
    // The state, made on first use.
    MotionState& Motion();
    // The state for reading: the defaults while none was made.
    const MotionState& MotionView() const;
    bool HasMotion() const { return static_cast<bool>(m_motion); }
    std::unique_ptr<MotionState> m_motion;
    // ===== end of input state =====
};

const String& GetDescriptorName(const LControlDescriptor& descriptor);

// The create function of a control class T (constructed with (parent, name)).
template <class T>
void CreateControlOfClass(RCPtr<LControl>& out, LControl* parent, const LControlDescriptor& descriptor)
{
    RCPtr<LControl> control(new T(RCPtr<LControl>(parent), GetDescriptorName(descriptor)));
    LControl::RunCreationSteps(control, descriptor);
    out = control;
}

// Sets the control's hit-test flag for the scope's life.
class CAutoHitTestDisabler
{
public:
    explicit CAutoHitTestDisabler(const RCPtr<LControl>& control) : m_control(control)
    {
        if (m_control)
            m_control->SetHitTestDisabled(true);
    }
    ~CAutoHitTestDisabler()
    {
        if (m_control)
            m_control->SetHitTestDisabled(false);
    }
    CAutoHitTestDisabler(const CAutoHitTestDisabler&) = delete;
    CAutoHitTestDisabler& operator=(const CAutoHitTestDisabler&) = delete;

private:
    RCPtr<LControl> m_control;
};

} // namespace VX
