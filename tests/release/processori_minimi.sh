#!/usr/bin/env bash
# The CPUs a build's program is run on are as old as its name promises: on
# each, the first instruction the next processor up brought must kill a
# program, while on qemu's newest CPU the same program runs. A list that
# named a newer CPU (plain qemu64, which has SSE3) would let a program that
# asks for too much pass every other test.
#
#   processori_minimi.sh COMPILER "QEMU [OPTIONS]" "CPU;CPU..."
#
# The probe is a few instructions of assembly, built by the build's own
# compiler without any library, so that nothing but the instruction can fail.
set -euo pipefail
compiler=$1 qemu=$2 cpus=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# The instruction that the given CPU lacks and the next one up has, then
# the system call that ends the program with status 0, for each CPU the
# toolchain files name (by its model, without the features turned off); the
# assembler's directives before them, each on a line starting with ".:".
probe() {
  case $1 in
    qemu64) printf '%s\n' 'haddpd %xmm0, %xmm0' 'mov $60, %eax' 'xor %edi, %edi' 'syscall' ;;     # SSE3
    pentium2) printf '%s\n' 'xorps %xmm0, %xmm0' 'mov $1, %eax' 'xor %ebx, %ebx' 'int $0x80' ;;   # SSE
    cortex-a53) printf '%s\n' '.:.arch armv8.1-a' 'ldadd w0, w1, [sp]' 'mov x8, #93' 'mov x0, #0' \
      'svc #0' ;;                                                                     # ARMv8.1 atomics
    arm926) arm_probe 'rev r0, r0' ;;                                                 # ARMv6
    arm1176) arm_probe 'movw r0, #1' ;;                                               # ARMv6T2, ARMv7
    cortex-a8) arm_probe 'vadd.i8 d0, d0, d0' ;;                                      # NEON
    sifive-u54) printf '%s\n' '.insn r 0x33, 2, 0x10, a0, a0, a0' 'li a7, 93' 'li a0, 0' 'ecall' ;; # Zba
    *) return 1 ;;
  esac
}
arm_probe() { printf '%s\n' '.:.arch armv7-a' '.:.fpu neon' '.:.arm' "$1" 'mov r7, #1' 'mov r0, #0' 'svc #0'; }
# The instruction a probe tries.
tried() { probe "$1" | grep -v '^\.:' | head -1; }

# qemu's newest CPU for the emulator: its "max", or for RISC-V the generic
# rv64, which has every extension the probes use.
newest=max
[[ $qemu != qemu-riscv64* ]] || newest=rv64

for cpu in ${cpus//;/ }; do
  model=${cpu%%,*}
  source=$work/$model.S
  probe "$model" >"$work/lines" || fail "no probe is known for the CPU $model: add one"
  { sed -n 's/^\.://p' "$work/lines"; echo '.globl _start'; echo '_start:'; grep -v '^\.:' "$work/lines"; } >"$source"
  "$compiler" -nostdlib -static -o "$work/$model" "$source" || fail "the probe for $model does not build"
  status=0
  # shellcheck disable=SC2086 # the emulator's command is words
  timeout 300 $qemu -cpu "$newest" "$work/$model" || status=$?
  [ "$status" = 0 ] || fail "the probe for $model does not run on qemu's $newest ($status): it proves nothing"
  # (In a shell of its own, whose word on the signal goes nowhere.)
  # shellcheck disable=SC2086
  status=$(exec 2>/dev/null; timeout 300 $qemu -cpu "$cpu" "$work/$model"; echo $?)
  # 132 is death by SIGILL, which qemu-user passes on from the guest.
  [ "$status" = 132 ] ||
    fail "$cpu ran the instruction its next processor up brought ($(tried "$model")), status $status: it is not that old"
  echo "ok - $cpu refuses $(tried "$model"), which $newest runs"
done
