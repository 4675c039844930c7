/*
 * Runs the real command handler with its frames going into a delete-on-close temporary file, which
 * a second handle reads back, and with tabs whose control is the scripted one. SetUp must open the
 * write end before the read end, since the read end opens the file that now exists. A test sends
 * JSON text through Send, then collects the length-prefixed frames with Sent, or with SentUntil
 * when the reply only comes while messages run. Id-based helpers reach a tab, its host window and
 * its scripted control, which raises events and reports state. TearDown destroys popup windows
 * before the handler, then the main window.
 */
#pragma once
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "atl/handle.h"
#include "channel/frame.h"
#include "commands/nm_handler_win.h"
#include "notifications/host_window_win.h"
#include "tabs/tab_win.h"
#include "tests/windows/browser_test_support.h"
#include "tools/windows/scripted_browser/scripted_browser.h"

// The real handler, with its output going into a file that the test reads
// (a pipe would block: the channel flushes, which waits for the reader), and
// tabs whose control is the scripted one.
class HandlerTest : public ::testing::Test {
 protected:
  // GetTempFileNameW with a unique number of 0 creates the empty file itself; the CreateFileW
  // calls below then reopen it by name.
  void SetUp() override {
    wchar_t folder[MAX_PATH] = L"";
    wchar_t path[MAX_PATH] = L"";
    ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(::GetTempFileNameW(folder, L"nmh", 0, path), 0u);
    // Both opens share read, write and delete: a file already opened with
    // FILE_FLAG_DELETE_ON_CLOSE can only be opened again with delete sharing, and each handle must
    // allow the other's access.
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    writeEnd.Attach(::CreateFileW(path, GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(writeEnd.IsValid());
    // This handle keeps its own file position, so each Sent call resumes reading where the
    // previous one stopped, while the handler keeps appending through writeEnd.
    readEnd.Attach(::CreateFileW(path, GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(readEnd.IsValid());
    // The handler is given writeEnd's raw handle, so writeEnd must stay open as long as the
    // handler lives.
    handler = std::make_unique<CNMHandler>(mainWindow.hwnd, INVALID_HANDLE_VALUE, writeEnd.Get(), nullptr);
  }
  void TearDown() override {
    // Popups sit under the desktop: they go here, the rest with the main window.
    if (handler) {
      for (auto& entry : handler->Tabs()) {
        if (entry.second->HostWindow() && entry.second->HostWindow()->m_hWnd != nullptr)
          entry.second->HostWindow()->DestroyWindow();
      }
    }
    // The handler goes before the main window so that no tab outlives the window it is docked in.
    handler.reset();
    mainWindow.Destroy();
  }

  void Send(const std::string& json) { handler->ProcessText(json); }

  // Every frame written since the last call.
  std::vector<Json::Value> Sent() {
    std::vector<Json::Value> messages;
    for (;;) {
      unsigned char length[4];
      std::string body;
      // At end of file ReadFile returns 0 bytes, so the loop stops once every complete frame
      // written so far has been consumed.
      if (!ReadAll(length, 4)) break;
      body.resize(DecodeLength(length));
      // A zero length skips the body read, and the empty text then goes to the parser.
      if (!body.empty() && !ReadAll(body.data(), body.size())) break;
      Json::Value message;
      Json::Reader reader;
      EXPECT_TRUE(reader.parse(body, message)) << body;
      messages.push_back(message);
    }
    return messages;
  }
  // Runs messages until a frame of `type` was written; returns all frames.
  std::vector<Json::Value> SentUntil(const char* type) {
    std::vector<Json::Value> messages;
    // Sent consumes what it reads, so each poll appends to messages and then searches all of them;
    // frames written before and after the wanted type are kept and returned together.
    PumpUntil([&] {
      for (Json::Value& message : Sent()) messages.push_back(message);
      for (const Json::Value& message : messages)
        if (message["type"] == type) return true;
      return false;
    });
    return messages;
  }
  static Json::Value ParseFrame(const std::string& text) {
    Json::Value value;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, value)) << text;
    return value;
  }
  static std::vector<std::string> Types(const std::vector<Json::Value>& messages) {
    std::vector<std::string> types;
    for (const Json::Value& message : messages) types.push_back(message["type"].asString());
    return types;
  }

  // A tab made by "CREATE"; its id.
  int32_t CreateTab() {
    Send(R"({"type":"CREATE"})");
    std::vector<Json::Value> replies = Sent();
    EXPECT_EQ(replies.size(), 1u);
    // Returning 0, which matches no tab, lets a failed create show up in the caller's own checks.
    if (replies.size() != 1 || replies[0]["type"] != "CREATE_SUCCESS") return 0;
    return replies[0]["hostWindowId"].asInt();
  }
  // The tab `id`, which must exist.
  CTab& Tab(int32_t id) {
    CTab* tab = handler->Tabs().Find(id);
    // Throwing instead of returning null makes a wrong id fail the test where it is used, not as a
    // crash later.
    if (tab == nullptr) throw std::out_of_range("no tab " + std::to_string(id));
    return *tab;
  }
  CComObject<CHostWindow>* Window(int32_t id) { return Tab(id).HostWindow(); }
  CComPtr<IScriptedBrowser> Scripted(int32_t id) {
    return QueryAs<IScriptedBrowser>(Window(id)->webBrowser.Get());
  }
  ScriptedBrowserState State(int32_t id) {
    ScriptedBrowserState state = {};
    Scripted(id)->GetState(&state);
    return state;
  }
  ScriptedEventOutcome Raise(int32_t id, DISPID event, const wchar_t* text = L"", bool fromFrame = false) {
    // Preset so that any field the control leaves unfilled keeps a known value.
    ScriptedEventOutcome outcome = {E_UNEXPECTED, VARIANT_FALSE, nullptr};
    EXPECT_EQ(Scripted(id)->RaiseEvent(event, text, 0, VARIANT_FALSE, fromFrame ? TRUE : FALSE, &outcome), S_OK);
    return outcome;
  }

  COleInitializer ole;
  TestParentWindow mainWindow;
  CHandle writeEnd;
  CHandle readEnd;
  // Declared last, so it is also destroyed first, before the handles and the window it uses.
  std::unique_ptr<CNMHandler> handler;

 private:
  // Loops because a single ReadFile may return fewer bytes than asked; it fails on an error or
  // when the file runs out first.
  bool ReadAll(void* buffer, size_t size) {
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
      DWORD read = 0;
      if (!::ReadFile(readEnd.Get(), at, static_cast<DWORD>(size), &read, nullptr) || read == 0) return false;
      at += read;
      size -= read;
    }
    return true;
  }
};
