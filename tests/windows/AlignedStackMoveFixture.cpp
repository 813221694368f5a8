// Aligned vector moves to and from the stack, as a compiler emits them when it trusts a 32- or
// 64-byte stack alignment that 64-bit Windows does not give. Never called: the tests only
// disassemble the object, built once as it is (the check must find the moves) and once with the
// AVX files' assembler option (none may be left).
void alignedStackMoves() {
    asm volatile(
        "vmovaps %%ymm0, 32(%%rsp)\n\t"
        "vmovdqa 64(%%rbp), %%ymm1\n\t"
        "vmovapd %%zmm2, 128(%%rsp)\n\t"
        "vmovdqa64 192(%%rsp, %%rax), %%zmm3\n\t"
        "vmovaps %%xmm4, 16(%%rsp)" ::
            : "memory");
}
