#include "tests/windows/stdcall_probe.h"

#include <stdexcept>

namespace {

constexpr size_t MAX_WORDS = 12;

}  // namespace

#if defined(__i386__)

// ProbeStdcall(function, words, count, &stackMoved): pushes the words last
// first, calls with a stale ECX, measures where the callee left the stack
// pointer and restores it from the frame pointer either way.
extern "C" uint32_t ProbeStdcall(const void* function, const uint32_t* words, uint32_t count, int32_t* stackMoved);
asm(R"(
    .text
    .globl _ProbeStdcall
_ProbeStdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl $0x0BADC0DE, %ecx
    call *8(%ebp)
    movl %esp, %ecx
    subl %ebp, %ecx
    addl $12, %ecx
    leal -12(%ebp), %esp
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

namespace {

StdcallOutcome Probe(const void* function, const std::vector<uintptr_t>& words) {
  if (words.size() > MAX_WORDS) throw std::invalid_argument("too many arguments");
  std::vector<uint32_t> stack(words.begin(), words.end());
  int32_t moved = 0;
  StdcallOutcome outcome;
  outcome.result = ProbeStdcall(function, stack.data(), static_cast<uint32_t>(stack.size()), &moved);
  outcome.stackMoved = moved;
  return outcome;
}

}  // namespace

#else

namespace {

// The caller owns the argument area here, so passing every slot is harmless:
// the callee reads the ones it declares.
StdcallOutcome Probe(const void* function, const std::vector<uintptr_t>& words) {
  if (words.size() > MAX_WORDS) throw std::invalid_argument("too many arguments");
  uintptr_t w[MAX_WORDS] = {};
  for (size_t i = 0; i < words.size(); ++i) w[i] = words[i];
  using W = uintptr_t;
  using Function = W (*)(W, W, W, W, W, W, W, W, W, W, W, W);
  StdcallOutcome outcome;
  outcome.result = reinterpret_cast<Function>(const_cast<void*>(function))(w[0], w[1], w[2], w[3], w[4], w[5], w[6],
                                                                            w[7], w[8], w[9], w[10], w[11]);
  return outcome;
}

}  // namespace

#endif

StdcallOutcome CallStdcall(const void* function, std::initializer_list<uintptr_t> words) {
  return Probe(function, std::vector<uintptr_t>(words));
}

StdcallOutcome CallStdcall(const void* function, const std::vector<uintptr_t>& words) { return Probe(function, words); }

StdcallOutcome CallMethod(const void* object, int slot, std::initializer_list<uintptr_t> words) {
  std::vector<uintptr_t> all{reinterpret_cast<uintptr_t>(object)};
  all.insert(all.end(), words.begin(), words.end());
  return Probe(VtableSlot(object, slot), all);
}
