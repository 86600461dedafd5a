# The lamp room at the top of the lighthouse, with the stopped clock.
handler openflat()
  @visualeffect(effect5, 8)
  @setcursor("hand")
  # x 200, y 40
  @drawstring("The lighthouse clock", 13107240, 1, 0)
  # x 30, y 340
  @drawstring("Down the stairs", 1966420, 1, 0)
endhandler
