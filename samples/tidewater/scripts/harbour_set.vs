# The harbour: the quay, the market square and the lighthouse door, with the lighthouse
# wall behind the door. The night ferry sounds its horn far off as dusk falls, then about
# once a minute as it comes in; at the third horn it reaches the point.
handler openset()
  @settimer("scene", "quay", "horn", 30)
endhandler

# The horn timer is set on the quay; the quay leaves it to the set.
# Each horn after the first darkens the harbour a little more: the colours are mixed a quarter
# of the way towards black.
handler horn()
  global horns
  horns = horns + 1
  @playsound("horn")
  if horns > 1
    @mixclut("current", "black", 0, 255, 64)
  endif
  if horns < 3
    @settimer("scene", "quay", "horn", 1200)
    exit
  endif
  @12081(lost())
endhandler

handler closeset()
  @killtimer("scene", "all")
  @stoptheme()
endhandler
