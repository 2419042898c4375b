// SDL's functions for the window host, looked up in the library when a window is first asked
// for: a run without a window (the headless host, the tests) never loads SDL. A function the
// window host starts to use goes into the list below; the calls keep their SDL names.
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
  X(SDL_GetPerformanceCounter) \
  X(SDL_GetPerformanceFrequency) \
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
  X(SDL_HideWindow) \
  X(SDL_Init) \
  X(SDL_InitSubSystem) \
  X(SDL_LockSurface) \
  X(SDL_MinimizeWindow) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_PollEvent) \
  X(SDL_PumpEvents) \
  X(SDL_QueueAudio) \
  X(SDL_Quit) \
  X(SDL_RaiseWindow) \
  X(SDL_RenderCopy) \
  X(SDL_RenderPresent) \
  X(SDL_RestoreWindow) \
  X(SDL_SetHint) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowIcon) \
  X(SDL_SetWindowMinimumSize) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowSize) \
  X(SDL_SetWindowTitle) \
  X(SDL_ShowCursor) \
  X(SDL_ShowWindow) \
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

#ifndef KOLIBRI_SDL_LOADER
#define SDL_ClearQueuedAudio Sdl.SDL_ClearQueuedAudio
#define SDL_CloseAudioDevice Sdl.SDL_CloseAudioDevice
#define SDL_ConvertPixels Sdl.SDL_ConvertPixels
#define SDL_CreateRGBSurfaceWithFormatFrom Sdl.SDL_CreateRGBSurfaceWithFormatFrom
#define SDL_CreateRenderer Sdl.SDL_CreateRenderer
#define SDL_CreateTexture Sdl.SDL_CreateTexture
#define SDL_CreateWindow Sdl.SDL_CreateWindow
#define SDL_DestroyRenderer Sdl.SDL_DestroyRenderer
#define SDL_DestroyTexture Sdl.SDL_DestroyTexture
#define SDL_DestroyWindow Sdl.SDL_DestroyWindow
#define SDL_FlushEvents Sdl.SDL_FlushEvents
#define SDL_FreeSurface Sdl.SDL_FreeSurface
#define SDL_GL_GetProcAddress Sdl.SDL_GL_GetProcAddress
#define SDL_GetCurrentDisplayMode Sdl.SDL_GetCurrentDisplayMode
#define SDL_GetCurrentVideoDriver Sdl.SDL_GetCurrentVideoDriver
#define SDL_GetDisplayUsableBounds Sdl.SDL_GetDisplayUsableBounds
#define SDL_GetError Sdl.SDL_GetError
#define SDL_GetGlobalMouseState Sdl.SDL_GetGlobalMouseState
#define SDL_GetPerformanceCounter Sdl.SDL_GetPerformanceCounter
#define SDL_GetPerformanceFrequency Sdl.SDL_GetPerformanceFrequency
#define SDL_GetPixelFormatName Sdl.SDL_GetPixelFormatName
#define SDL_GetQueuedAudioSize Sdl.SDL_GetQueuedAudioSize
#define SDL_GetRendererInfo Sdl.SDL_GetRendererInfo
#define SDL_GetRendererOutputSize Sdl.SDL_GetRendererOutputSize
#define SDL_GetWindowDisplayIndex Sdl.SDL_GetWindowDisplayIndex
#define SDL_GetWindowFlags Sdl.SDL_GetWindowFlags
#define SDL_GetWindowPosition Sdl.SDL_GetWindowPosition
#define SDL_GetWindowSize Sdl.SDL_GetWindowSize
#define SDL_GetWindowSizeInPixels Sdl.SDL_GetWindowSizeInPixels
#define SDL_GetWindowSurface Sdl.SDL_GetWindowSurface
#define SDL_GetWindowTitle Sdl.SDL_GetWindowTitle
#define SDL_GetWindowWMInfo Sdl.SDL_GetWindowWMInfo
#define SDL_HideWindow Sdl.SDL_HideWindow
#define SDL_Init Sdl.SDL_Init
#define SDL_InitSubSystem Sdl.SDL_InitSubSystem
#define SDL_LockSurface Sdl.SDL_LockSurface
#define SDL_MinimizeWindow Sdl.SDL_MinimizeWindow
#define SDL_OpenAudioDevice Sdl.SDL_OpenAudioDevice
#define SDL_PauseAudioDevice Sdl.SDL_PauseAudioDevice
#define SDL_PollEvent Sdl.SDL_PollEvent
#define SDL_PumpEvents Sdl.SDL_PumpEvents
#define SDL_QueueAudio Sdl.SDL_QueueAudio
#define SDL_Quit Sdl.SDL_Quit
#define SDL_RaiseWindow Sdl.SDL_RaiseWindow
#define SDL_RenderCopy Sdl.SDL_RenderCopy
#define SDL_RenderPresent Sdl.SDL_RenderPresent
#define SDL_RestoreWindow Sdl.SDL_RestoreWindow
#define SDL_SetHint Sdl.SDL_SetHint
#define SDL_SetWindowFullscreen Sdl.SDL_SetWindowFullscreen
#define SDL_SetWindowIcon Sdl.SDL_SetWindowIcon
#define SDL_SetWindowMinimumSize Sdl.SDL_SetWindowMinimumSize
#define SDL_SetWindowPosition Sdl.SDL_SetWindowPosition
#define SDL_SetWindowSize Sdl.SDL_SetWindowSize
#define SDL_SetWindowTitle Sdl.SDL_SetWindowTitle
#define SDL_ShowCursor Sdl.SDL_ShowCursor
#define SDL_ShowWindow Sdl.SDL_ShowWindow
#define SDL_StartTextInput Sdl.SDL_StartTextInput
#define SDL_UnlockSurface Sdl.SDL_UnlockSurface
#define SDL_UpdateTexture Sdl.SDL_UpdateTexture
#define SDL_UpdateWindowSurfaceRects Sdl.SDL_UpdateWindowSurfaceRects
#define SDL_WaitEvent Sdl.SDL_WaitEvent
#define SDL_WaitEventTimeout Sdl.SDL_WaitEventTimeout
#define SDL_free Sdl.SDL_free
#endif
