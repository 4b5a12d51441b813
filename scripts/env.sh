# Puts this checkout's quorvel-sim on the PATH of the current shell:
#   . scripts/env.sh
# Build it first (scripts/demo.sh does).
if [ -n "${BASH_SOURCE[0]:-}" ] && [ "${BASH_SOURCE[0]}" = "$0" ]; then
  echo "env.sh: source it, so that it changes this shell: . scripts/env.sh" >&2
  exit 2
fi
quorvel_bin=$(cd "$(dirname "${BASH_SOURCE[0]:-$0}")/../build/bin" 2>/dev/null && pwd) || {
  echo "env.sh: build/bin is missing; run scripts/demo.sh first" >&2
  return 1
}
case ":$PATH:" in
*":$quorvel_bin:"*) ;;
*) PATH="$quorvel_bin:$PATH" ;;
esac
export PATH
echo "quorvel-sim is $quorvel_bin/quorvel-sim"
unset quorvel_bin
