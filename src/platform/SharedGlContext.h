#pragma once

// Qt WebEngine draws with OpenGL contexts that share Qt's global share context. With
// Qt::AA_ShareOpenGLContexts set, Qt makes that context in the application object's
// constructor, which loads the OpenGL driver (Mesa's links LLVM) and starts its threads: tens of
// milliseconds before the first window could be drawn. The program sets the attribute as Qt
// asks, but makes the context itself just before Qt WebEngine loads.
namespace velmora {

// Before the application object exists: sets Qt::AA_ShareOpenGLContexts and gives Qt a
// global share context that is not made yet, so that the application object makes none. It
// is deleted with the application object.
void deferSharedGlContext();

// Before Qt WebEngine loads: makes the deferred context on the primary screen, in the default
// surface format (as Qt would have). True when Qt's global share context is made, or when
// there is nothing to make (no context deferred); false when OpenGL gave no context, which
// leaves the web view to draw without one, as it would have with Qt's own.
bool makeSharedGlContext();

} // namespace velmora
