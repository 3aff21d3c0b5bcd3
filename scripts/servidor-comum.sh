# Shell functions shared by dbserver.sh and galera.sh; sourced, not run.

# The first of the named programs found in the usual server folders or on PATH.
find_bin() {
  for n in "$@"; do
    for p in /usr/sbin /usr/bin /usr/local/bin /usr/local/mysql/bin; do
      [ -x "$p/$n" ] && { echo "$p/$n"; return 0; }
    done
    command -v "$n" 2>/dev/null && return 0
  done
  return 1
}

# Exit 0 when something listens on 127.0.0.1 at the port.
port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A free port below the kernel's range for outgoing connections when there is room: the tests'
# and the nodes' clients take their local ports from that range, and a port kept for later (a
# server restarted under the program, a node's IST or SST) must not be taken meanwhile as the
# local end of such a connection. Ports picked earlier in the same shell are not picked again;
# the port is printed and also left in picked_port, for callers that pick several in one shell
# (a $(pick_port) runs in a subshell of its own and forgets what it picked).
picked=${picked:-}
picked_port=
pick_port() {
  local low=32768 p
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  [ "$low" -gt 21000 ] || low=60000
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % (low - 20000)))
    case " $picked " in *" $p "*) continue ;; esac
    if ! port_in_use "$p"; then
      picked="$picked $p"
      picked_port=$p
      echo "$p"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

# ---- Settings files, read as data --------------------------------------------------------------

# The settings files (connection.env, cluster.env) are written as shell assignments, each value
# quoted by printf %q, so that a person can still load them into a shell. The scripts never run
# them: read_settings FILE KEY... parses each line as KEY=value, undoes the backslash quoting and
# sets only the named keys. A line that is anything else (a command, a $(...), a quoted string
# %q never writes) makes the whole file refused, with its line number.
read_settings() {
  local file=$1 line key raw value c i n=0
  shift
  if [ ! -f "$file" ] || [ -L "$file" ]; then
    echo "$file is not a regular file; refusing it" >&2
    return 1
  fi
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    case "$line" in '' | '#'*) continue ;; esac
    if ! [[ "$line" =~ ^([A-Z][A-Z0-9_]*)=(.*)$ ]]; then
      echo "$file, line $n: not a KEY=value setting; refusing to use $file" >&2
      return 1
    fi
    key=${BASH_REMATCH[1]}
    raw=${BASH_REMATCH[2]}
    value=
    for ((i = 0; i < ${#raw}; i++)); do
      c=${raw:i:1}
      case "$c" in
        \\)
          i=$((i + 1))
          value+=${raw:i:1}
          ;;
        [[:space:]] | [[:cntrl:]] | \' | \" | \$ | \` | \; | \& | \| | \< | \> | \( | \))
          echo "$file, line $n: $key holds shell code or quoting this script never writes;" \
            "refusing to use $file" >&2
          return 1
          ;;
        *) value+=$c ;;
      esac
    done
    for c in "$@"; do
      if [ "$c" = "$key" ]; then
        printf -v "$key" '%s' "$value"
        break
      fi
    done
  done <"$file"
}

# Writes standard input to FILE, mode 0600 from its first byte: a new file made by mktemp (0600,
# never an existing file or a link planted there), renamed over FILE (a link at FILE is replaced,
# never followed).
write_private() {
  local tmp
  tmp=$(umask 077 && mktemp "$1.XXXXXX") || return 1
  cat >"$tmp"
  chmod 600 "$tmp"
  mv -f -T "$tmp" "$1"
}

# A password goes into the settings files and SQL text: control characters (a newline would end
# its line) are refused.
check_password() {
  if [[ "$1" =~ [[:cntrl:]] ]]; then
    echo "the password holds a control character; choose another" >&2
    exit 2
  fi
}

# ---- The folder's owner and rights -------------------------------------------------------------

# A script that runs as root must not take a folder someone else prepared: a local user who made
# DIR first (in /tmp, say) could plant a settings file, a link to /etc where a node folder should
# be, or swap files while the script works. check_folder DIR [UID] refuses, with a message:
#   - DIR given as a symbolic link, or DIR not owned by the user running the script;
#   - DIR or anything in it writable by the group or by others (a server's socket aside);
#   - anything in it that is a symbolic link, or owned by another user than the one running the
#     script or, below the members' own folders (node*, arbitrator), UID (the servers' user when
#     run as root).
# The servers' data and temporary folders are checked themselves but not walked (their files are
# the server's own business).
# A parent folder of DIR that others may write without the sticky bit (anyone could rename DIR
# away and put another in its place) is refused too.
check_folder() { # DIR [UID]
  local d=$1 other=${2:-} me bad p mode owner
  me=$(id -u)
  if [ -L "${d%/}" ]; then
    echo "$d is a symbolic link; give the folder itself" >&2
    exit 1
  fi
  [ -d "$d" ] || return 0
  read -r owner mode < <(stat -c '%u %a' -- "$d")
  if [ "$owner" != "$me" ]; then
    echo "$d belongs to another user (uid $owner); refusing it: use a folder of your own" >&2
    exit 1
  fi
  if (((8#$mode & 8#022) != 0)); then
    echo "$d can be written by other users (mode $mode); refusing it: chmod go-w $d" >&2
    exit 1
  fi
  p=$(dirname -- "$(cd -- "$d" && pwd -P)")
  while :; do
    read -r owner mode < <(stat -c '%u %a' -- "$p")
    if [ "$owner" != 0 ] && [ "$owner" != "$me" ]; then
      echo "$d lies in $p, which belongs to another user (uid $owner); refusing it" >&2
      exit 1
    fi
    if (((8#$mode & 8#002) != 0 && (8#$mode & 8#1000) == 0)); then
      echo "$d lies in $p, which anyone can write (mode $mode); refusing it" >&2
      exit 1
    fi
    [ "$p" = / ] && break
    p=$(dirname -- "$p")
  done
  local owned=(! -user "$me")
  if [ -n "$other" ]; then
    owned=(! -user "$me" \( ! -uid "$other" -o ! \( -path "$d/node*/*" -o -path "$d/node*" \
      -o -path "$d/arbitrator" -o -path "$d/arbitrator/*" \) \))
  fi
  bad=$(find "$d" -mindepth 1 \( \( -type l -printf 'is a symbolic link: %p\n' -quit \) \
    -o \( ! -type s -perm /022 -printf 'can be written by other users: %p\n' -quit \) \
    -o \( "${owned[@]}" -printf 'belongs to another user (%u): %p\n' -quit \) \) \
    -o \( -type d \( -name data -o -name tmp \) -prune \))
  if [ -n "$bad" ]; then
    echo "refusing $d: it holds what this script did not make: $bad" >&2
    exit 1
  fi
}

# ---- A private certificate authority -----------------------------------------------------------

# make_ca FOLDER: FOLDER/ca.pem (the certificate every client is given) and FOLDER/ca-key.pem
# (0600, which only signs the servers' certificates), made once.
make_ca() {
  local f=$1
  [ -f "$f/ca.pem" ] && [ -f "$f/ca-key.pem" ] && return 0
  [ -d "$f" ] || mkdir -m 0755 -- "$f"
  (
    umask 077
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Vantoro private CA" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
      -keyout "$f/ca-key.pem" -out "$f/ca.pem" 2>"$f/openssl.log"
  ) || {
    echo "openssl could not make the certificate authority; see $f/openssl.log" >&2
    exit 1
  }
  chmod 644 "$f/ca.pem"
  rm -f "$f/openssl.log"
}

# make_cert CA_FOLDER FOLDER NAME SAN: FOLDER/cert.pem signed by the CA, for the names in SAN
# (e.g. "IP:127.0.0.1,DNS:localhost"), good for a server and for a client (the Galera nodes are
# both), and FOLDER/key.pem (0600). Made once.
make_cert() {
  local ca=$1 f=$2 cn=$3 san=$4
  [ -f "$f/cert.pem" ] && [ -f "$f/key.pem" ] && return 0
  [ -d "$f" ] || mkdir -m 0755 -- "$f"
  (
    umask 077
    openssl req -newkey rsa:2048 -nodes -subj "/CN=$cn" -keyout "$f/key.pem" -out "$f/cert.csr" &&
      openssl x509 -req -in "$f/cert.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca-key.pem" \
        -set_serial "0x$(openssl rand -hex 16)" -days 3650 -out "$f/cert.pem" -extfile <(
          printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$san"
          printf 'keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth,clientAuth\n'
        )
  ) 2>"$f/openssl.log" || {
    echo "openssl could not make the certificate in $f; see $f/openssl.log" >&2
    exit 1
  }
  chmod 644 "$f/cert.pem"
  rm -f "$f/cert.csr" "$f/openssl.log"
}
