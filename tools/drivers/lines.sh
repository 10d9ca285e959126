# SPDX-License-Identifier: MIT
# Sourced by tools/drivers/test.sh: what each line's device was told, as the device saw it (QEMU's
# trace) or as the bus carried it (usbmon on the dummy USB bus): the settings it had when the
# first byte went out, and every rise and fall of its modem lines DTR and RTS.
#
# Each reader turns its source into the same events, one a line, in order:
#   set speed N | set frame 8N1   the line's settings as the device was programmed
#   lines DTR RTS                 the modem lines as set (1 up, 0 down, - unchanged)
#   byte                          a byte of data went out
#   attach                        the device was (re)attached: it starts anew
# What comes after a speed of 300 baud is another program's (tools/drivers/guest.sh sets it before
# minicom and cu run on the line) and is not the panel's to answer for.

# Shared by the readers: a hexadecimal number ("0x0b", "2580") as a decimal one, and the frame
# ("8N1") of data bits, a parity letter and stop bits.
lines_awk_common='
function hex(text,    value, digit, i) {
    sub(/^0x/, "", text)
    value = 0
    for (i = 1; i <= length(text); i++) {
        digit = index("0123456789abcdef", tolower(substr(text, i, 1)))
        if (digit == 0) break
        value = value * 16 + digit - 1
    }
    return value
}
function bit(value, n) { return int(value / 2 ^ n) % 2 }
# The token after the first one equal to name, without trailing punctuation.
function after(name,    i, token) {
    for (i = 1; i < NF; i++) if ($i == name) { token = $(i + 1); sub(/[,)]+$/, "", token); return token }
    return ""
}
'

# QEMU's 16550: MCR (register 4) bits 0 and 1 are DTR and RTS, unless it loops back on itself
# (bit 4, the driver probing it); register 0 is data while LCR (register 3) leaves the divisor
# latch (bit 7) closed. The x86 guest has no other 16550 in use.
lines_16550() {
    awk "$lines_awk_common"'
    /serial_update_parameters/ {
        split($0, part, /baudrate=|parity=.|. data=| stop=/)
        print "set speed " part[2] + 0
        print "set frame " part[4] + 0 part[3] part[5] + 0
    }
    /serial_write/ {
        register = hex(after("addr")); value = hex(after("val"))
        if (register == 3) lcr = value
        if (register == 4 && !bit(value, 4)) print "lines " bit(value, 0) " " bit(value, 1)
        if (register == 0 && !bit(lcr, 7)) print "byte"
    }' "$1"
}

# QEMU's FTDI adapter: its vendor requests, as the trace names them. Request 1 sets the modem
# lines: value bit 8 says DTR is set, bit 0 to what; bits 9 and 1 the same for RTS. The data
# itself is not traced, so the settings stand as programmed, each time.
lines_ftdi() {
    awk "$lines_awk_common"'
    /usb_serial_reset/ { print "attach" }
    /usb_serial_set_baud/ { print "set speed " after("rate") }
    /usb_serial_set_data/ {
        stop = $NF
        print "set frame " after("bits") after("parity") stop
    }
    /usb_serial_handle_control/ {
        request = after("control"); if (request == "") request = after("request")
        if (hex(request) != hex("4001")) next
        value = hex(after("value"))
        print "lines " (bit(value, 8) ? bit(value, 0) : "-") " " (bit(value, 9) ? bit(value, 1) : "-")
    }' "$1"
}

# QEMU's PL011: CR (0x30) bits 10 and 11 are DTR and RTS; the divisor (IBRD, FBRD) from the virt
# machine's 24 MHz clock, shown by the trace; LCR_H (0x2c) the frame; DR (0x00) the data.
lines_pl011() {
    awk "$lines_awk_common"'
    /pl011_baudrate_change/ {
        ibrd = after("ibrd:"); fbrd = after("fbrd:")
        print "set speed " int(24000000 / (16 * (ibrd + fbrd / 64)) + 0.5)
    }
    /pl011_write/ {
        register = hex(after("addr")); value = hex(after("value"))
        if (register == 48) print "lines " bit(value, 10) " " bit(value, 11)
        if (register == 44)
            print "set frame " 5 + bit(value, 5) + 2 * bit(value, 6) \
                (bit(value, 1) ? (bit(value, 2) ? "E" : "O") : "N") (bit(value, 3) ? 2 : 1)
        if (register == 0) print "byte"
    }' "$1"
}

# A CDC-ACM board as usbmon's text shows the host's requests to it: SET_CONTROL_LINE_STATE
# (class request 0x22, value bit 0 DTR, bit 1 RTS), SET_LINE_CODING (0x20, its 7 bytes: the
# speed, little-endian, then stop bits, parity and data bits), SET_CONFIGURATION (a new
# attachment), and the data sent out (bulk OUT submissions).
lines_acm() {
    awk "$lines_awk_common"'
    $3 != "S" { next }
    $5 == "s" && $6 == "00" && $7 == "09" { print "attach" }
    $5 == "s" && $6 == "21" && $7 == "22" { value = hex($8); print "lines " bit(value, 0) " " bit(value, 1) }
    $5 == "s" && $6 == "21" && $7 == "20" && $12 == "=" {
        coding = $13 $14
        speed = 0
        for (i = 7; i >= 1; i -= 2) speed = speed * 256 + hex(substr(coding, i, 2))
        print "set speed " speed
        print "set frame " hex(substr(coding, 13, 2)) substr("NOEMS", hex(substr(coding, 11, 2)) + 1, 1) \
            (hex(substr(coding, 9, 2)) == 0 ? 1 : (hex(substr(coding, 9, 2)) == 2 ? 2 : 1.5))
    }
    $4 ~ /^Bo:/ && $6 + 0 > 0 { print "byte" }' "$1"
}

# lines_verdict NAME SETTINGS: reads a reader's events; prints what the line had at its first
# byte (or, where the data is not seen, every setting programmed) and its modem lines' rises and
# falls; fails where the settings are not SETTINGS ("9600 8N1"), where DTR or RTS fell once it
# had risen within one attachment, or where they were not both up when the first byte went out.
lines_verdict() {
    awk -v name="$1" -v wanted="$2" '
    others || ($1 == "set" && $2 == "speed" && $3 == 300 && others = 1) { next }
    $1 == "attach" { risen["DTR"] = risen["RTS"] = 0; state["DTR"] = state["RTS"] = ""; next }
    $1 == "set" {
        now[$2] = $3
        if (!($2 SUBSEP $3 in seen)) { seen[$2, $3] = 1; programmed[$2] = programmed[$2] (programmed[$2] == "" ? "" : "/") $3 }
        next
    }
    $1 == "lines" {
        for (i = 2; i <= 3; i++) {
            which = i == 2 ? "DTR" : "RTS"
            if ($i == "-") continue
            if ($i == 1 && state[which] != 1) rises[which]++
            if ($i == 0 && state[which] == 1 && risen[which]) falls[which]++
            if ($i == 1) risen[which] = 1
            state[which] = $i
        }
        next
    }
    $1 == "byte" && !bytes++ {
        atFirst = now["speed"] " " now["frame"]
        upAtFirst = state["DTR"] == 1 && state["RTS"] == 1
    }
    END {
        settings = bytes ? atFirst : programmed["speed"] " " programmed["frame"]
        printf "   %s: %s %s; DTR rose %d and fell %d times, RTS rose %d and fell %d times", name,
            bytes ? "at the first byte" : "programmed", settings, rises["DTR"], falls["DTR"], rises["RTS"], falls["RTS"]
        print bytes ? (upAtFirst ? ", both up at the first byte" : ", not both up at the first byte") : ""
        bad = settings != wanted || falls["DTR"] + falls["RTS"] > 0 || rises["DTR"] == 0 || rises["RTS"] == 0
        if (bytes && !upAtFirst) bad = 1
        if (bad) print "   " name ": wanted " wanted " and DTR and RTS up with no fall once risen"
        exit bad
    }'
}
