# The harbour cast: people of the quay. Handlers the actors pass on end here.
handler opencast()
  @message("The quay lamps flicker on.")
endhandler

handler greet(who)
  @delay(20)
  @message(me & " greets " & who & " for " & target)
endhandler

handler openactor()
  @delay(5)
endhandler
