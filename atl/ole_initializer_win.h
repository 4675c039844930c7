#pragma once
#include <windows.h>
#include <ole2.h>

// OLE on the calling thread for the life of the object. Only a successful
// initialisation is paired with an uninitialisation.
class COleInitializer {
 public:
  COleInitializer() : result_(::OleInitialize(nullptr)) {}
  ~COleInitializer() {
    if (SUCCEEDED(result_)) ::OleUninitialize();
  }
  COleInitializer(const COleInitializer&) = delete;
  COleInitializer& operator=(const COleInitializer&) = delete;

 private:
  HRESULT result_;
};
