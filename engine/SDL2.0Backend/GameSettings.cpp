/*
 * Chooses the renderer at run time: only the exact name "GLImmediateDrawer" bypasses the support
 * check, so a misspelt name still tries GLESDrawer first, and only the fallback is logged.
 */
#include "engine/SDL2.0Backend/GameSettings.h"

#include "engine/drawing/GLESDrawer.h"
#include "engine/drawing/GLImmediateDrawer.h"
#include "engine/helper/DebugLog.h"

std::shared_ptr<Drawer> GameSettings::createDrawer(const std::wstring& name) {
    if (name == L"GLImmediateDrawer") {
        return std::make_shared<GLImmediateDrawer>();
    }
    if (GLESDrawer::isSupported()) {
        return std::make_shared<GLESDrawer>();
    }
    LOG(L"GLESDrawer not supported. Falling back to GLImmediateDrawer");
    return std::make_shared<GLImmediateDrawer>();
}
