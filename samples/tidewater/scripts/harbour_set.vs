# The harbour: the quay, the market square and the lighthouse door, with the lighthouse
# wall behind the door. The night ferry sounds its horn every thirty ticks.
handler openset()
  @settimer("scene", "quay", "horn", 30)
endhandler

# The horn timer is set on the quay; the quay leaves it to the set.
# Each horn darkens the harbour a little more: the colours are mixed a quarter of the way
# towards black.
handler horn()
  global horns
  horns = horns + 1
  @playsound("horn")
  @mixclut("current", "black", 0, 255, 64)
  if horns < 3
    @settimer("scene", "quay", "horn", 30)
  endif
endhandler

handler closeset()
  @killtimer("scene", "all")
  @stoptheme()
endhandler
