// SDL's functions for the window host, looked up in the library when a window is first asked
// for: a run without a window (the headless host, the tests) never loads SDL. A function the
// window host starts to use goes into the list below, its one mention; the calls go through
// `Sdl` with their SDL names (Sdl.SDL_CreateWindow).
#pragma once

#include <SDL.h>

#include <string>

// clang-format off
#define KOLIBRI_SDL_FUNCTIONS(X) \
  X(SDL_ClearQueuedAudio) \
  X(SDL_CloseAudioDevice) \
  X(SDL_ConvertPixels) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateRenderer) \
  X(SDL_CreateTexture) \
  X(SDL_CreateWindow) \
  X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) \
  X(SDL_DestroyWindow) \
  X(SDL_FlushEvents) \
  X(SDL_FreeSurface) \
  X(SDL_GL_GetProcAddress) \
  X(SDL_GetCurrentDisplayMode) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError) \
  X(SDL_GetGlobalMouseState) \
  X(SDL_GetKeyName) \
  X(SDL_GetPixelFormatName) \
  X(SDL_GetQueuedAudioSize) \
  X(SDL_GetRendererInfo) \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetWindowDisplayIndex) \
  X(SDL_GetWindowFlags) \
  X(SDL_GetWindowPosition) \
  X(SDL_GetWindowSize) \
  X(SDL_GetWindowSizeInPixels) \
  X(SDL_GetWindowSurface) \
  X(SDL_GetWindowTitle) \
  X(SDL_Init) \
  X(SDL_InitSubSystem) \
  X(SDL_LockSurface) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_PollEvent) \
  X(SDL_PushEvent) \
  X(SDL_QueueAudio) \
  X(SDL_Quit) \
  X(SDL_RegisterEvents) \
  X(SDL_RenderCopy) \
  X(SDL_RenderPresent) \
  X(SDL_SetHint) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowIcon) \
  X(SDL_SetWindowMinimumSize) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowSize) \
  X(SDL_SetWindowTitle) \
  X(SDL_ShowCursor) \
  X(SDL_StartTextInput) \
  X(SDL_UnlockSurface) \
  X(SDL_UpdateTexture) \
  X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_WaitEvent) \
  X(SDL_WaitEventTimeout) \
  X(SDL_free)

// clang-format on

// Declared by SDL_syswm.h, which brings Xlib's names along: only the file that asks for the
// window's X11 handles includes it.
struct SDL_SysWMinfo;

struct SdlApi {
#define KOLIBRI_SDL_POINTER(name) decltype(&::name) name = nullptr;
  KOLIBRI_SDL_FUNCTIONS(KOLIBRI_SDL_POINTER)
#undef KOLIBRI_SDL_POINTER
  SDL_bool (*SDL_GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;
};
extern SdlApi Sdl;

// Opens the library and finds every function; false and a message when one is missing.
bool LoadSdl(std::string* error);
