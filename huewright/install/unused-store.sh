# remove_unused_store STORE COMPONENT (POSIX shell; sourced)
#
# Removes the system registry store, its lock and its folder when it holds no registration
# but what unregistering COMPONENT leaves behind (its "registered_dll" value and empty keys):
# a store that install alone wrote. A store that holds anything else stays as it is.
# `make uninstall` and the tessaryxml package's purge both go by it.
remove_unused_store() {
	[ -f "$1" ] || return 0
	values=$(grep -v -e '^\[' -e '^#' -e '^[[:space:]]*$' "$1" || true)
	if [ -z "$values" ] || [ "$values" = "\"registered_dll\"=\"$2\"" ]; then
		rm -f "$1" "$1.lock"
		rmdir "${1%/*}" 2>/dev/null || true
		echo "Removed $1: it held no other registration"
	fi
}
