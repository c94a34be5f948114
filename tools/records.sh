# shellcheck shell=bash
# Tab-separated records, read field by field.
#
# Bash's read treats a tab in IFS as white space: two tabs in a row count as
# one, and every field after an empty one moves left into the wrong name.
# Here each tab ends exactly one field, so an empty field stays empty.
#
#   read_record NAME...   reads one line from standard input into the NAMEs,
#                         one field each; the last takes the rest of the line,
#                         tabs and all; false at the end of the input

read_record() {
  local record_line record_last
  IFS= read -r record_line || [ -n "$record_line" ] || return 1
  # The unit separator cannot be in a record that was written with tabs;
  # as IFS it is no white space, so each one ends exactly one field.
  IFS=$'\x1f' read -r "$@" <<<"${record_line//$'\t'/$'\x1f'}"
  record_last=${!#}
  printf -v "$record_last" '%s' "${!record_last//$'\x1f'/$'\t'}"
}
