// What the render grid needs of the window it lives in (the central window): the control
// tool bar it floats in full screen, the tool bar and cross-line refreshes, and the
// cross-line configurator's visibility. The central window implements it.
#pragma once

class QWidget;

class IZELRenderGridOwner
{
public:
    // The control tool bar; null when there is none.
    virtual QWidget* GetToolBar() = 0;
    // Takes the tool bar out of the owner's own layout (it is re-parented by the caller).
    virtual void DetachToolBar(QWidget* toolBar) = 0;
    // Switches the tool bar between its floating full-screen look (true) and its normal one.
    virtual void SetToolBarFullScreenStyle(bool fullScreen) = 0;
    virtual void UpdateToolBarsState(int kind, int cameraId) = 0;
    virtual void UpdateCrossLineButtons() = 0;
    virtual void OnFullScreenChanged(bool fullScreen) = 0;
    virtual bool IsCrossHelperVisible() = 0;
    virtual bool IsCrossHelperActive() = 0;
    virtual void ShowCrossHelper(bool shown) = 0;

protected:
    ~IZELRenderGridOwner() = default;
};
