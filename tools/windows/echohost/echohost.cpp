// echohost: the least a native-messaging host can do. Writes {"type":"READY"}
// as its first frame, then sends every frame it reads straight back, until the
// input ends. Plain Win32 on the standard handles, no JSON library.
//
//   echohost.exe           one thread: read a frame, write it back
//   echohost-windowed.exe  the shape of a windowed host: a hidden window is
//                          created before READY, a reader thread posts each
//                          frame to the window thread, which writes it back
//
// The second shows what the platform charges for a window and for the hand-off
// between threads, before any work of the host's own. They are two programs
// because merely importing user32 costs start-up time under Wine: the first
// must not import it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool ReadExactly(HANDLE input, void* buffer, uint32_t size) {
  auto* at = static_cast<char*>(buffer);
  while (size > 0) {
    DWORD got = 0;
    if (!::ReadFile(input, at, size, &got, nullptr) || got == 0) return false;
    at += got;
    size -= got;
  }
  return true;
}

bool WriteExactly(HANDLE output, const void* data, uint32_t size) {
  auto* at = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(output, at, size, &written, nullptr) || written == 0) return false;
    at += written;
    size -= written;
  }
  return true;
}

bool WriteFrame(HANDLE output, const void* body, uint32_t size) {
  // The length travels as 4 little-endian bytes; x86 stores it that way.
  if (!WriteExactly(output, &size, sizeof size) || !WriteExactly(output, body, size)) return false;
  ::FlushFileBuffers(output);
  return true;
}

bool WriteReady(HANDLE output) {
  static const char READY[] = "{\"type\":\"READY\"}";
  return WriteFrame(output, READY, sizeof READY - 1);
}

#ifndef ECHOHOST_WINDOWED

int EchoOnOneThread(HANDLE input, HANDLE output) {
  if (!WriteReady(output)) return 1;
  char* buffer = nullptr;
  uint32_t capacity = 0;
  for (;;) {
    uint32_t length = 0;
    if (!ReadExactly(input, &length, sizeof length)) break;
    if (length > capacity) {
      std::free(buffer);
      buffer = static_cast<char*>(std::malloc(length));
      if (buffer == nullptr) return 1;
      capacity = length;
    }
    if (!ReadExactly(input, buffer, length)) break;
    if (!WriteFrame(output, buffer, length)) break;
  }
  std::free(buffer);
  return 0;
}

#else  // windowed

constexpr UINT WM_FRAME = WM_APP + 1;   // lParam: a Frame, freed by the receiver
constexpr UINT WM_CLOSED = WM_APP + 2;  // the input has ended

struct Frame {
  uint32_t length;
  char body[1];  // `length` bytes
};

// A newly allocated frame read from `input`, or null at the end of the input.
Frame* ReadFrame(HANDLE input) {
  uint32_t length = 0;
  if (!ReadExactly(input, &length, sizeof length)) return nullptr;
  auto* frame = static_cast<Frame*>(std::malloc(sizeof(Frame) + length));
  if (frame == nullptr) return nullptr;
  frame->length = length;
  if (!ReadExactly(input, frame->body, length)) {
    std::free(frame);
    return nullptr;
  }
  return frame;
}

HANDLE windowOutput = INVALID_HANDLE_VALUE;

LRESULT CALLBACK EchoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_FRAME: {
      auto* frame = reinterpret_cast<Frame*>(lParam);
      WriteFrame(windowOutput, frame->body, frame->length);
      std::free(frame);
      return 0;
    }
    case WM_CLOSED:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct ReaderArguments {
  HANDLE input;
  HWND window;
};

DWORD WINAPI ReaderThread(void* parameter) {
  auto* arguments = static_cast<ReaderArguments*>(parameter);
  while (Frame* frame = ReadFrame(arguments->input)) {
    if (!::PostMessageW(arguments->window, WM_FRAME, 0, reinterpret_cast<LPARAM>(frame))) std::free(frame);
  }
  ::PostMessageW(arguments->window, WM_CLOSED, 0, 0);
  return 0;
}

int EchoThroughWindow(HINSTANCE instance, HANDLE input, HANDLE output) {
  windowOutput = output;
  WNDCLASSEXW windowClass = {sizeof windowClass};
  windowClass.lpfnWndProc = EchoWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"EchoHostWindow";
  if (!::RegisterClassExW(&windowClass)) return 1;
  HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  if (!WriteReady(output)) return 1;

  static ReaderArguments arguments;  // outlives the reader, which is not waited for
  arguments = {input, window};
  HANDLE reader = ::CreateThread(nullptr, 0, ReaderThread, &arguments, 0, nullptr);
  if (reader == nullptr) return 1;
  ::CloseHandle(reader);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

#endif

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
#ifndef ECHOHOST_WINDOWED
  (void)instance;
  return EchoOnOneThread(input, output);
#else
  return EchoThroughWindow(instance, input, output);
#endif
}
